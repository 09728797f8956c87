// A DyNetML document of any bytes, read into a fresh network. Whether the
// read completes or fails, the network keeps its invariants (above all: every
// graph's size equals its node sets). A network read whole, saved (into a
// file, replacing an earlier one) and loaded again is the same network, and
// saved once more gives the same bytes: reading what was written loses
// nothing more. (Except the node-set names of graphs and of a measure's
// inputs: the writer writes them as "source" and "target", which the reader
// does not read; it reads "sourceName" and "targetName". The comparison
// leaves them out.)

#include <cstring>
#include <sstream>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/network_check.h"
#include "fuzz/scratch_folder.h"
#include "xml/dynetml_sax_reader.h"
#include "xml/dynetml_writer.h"

namespace {

std::string saved(const CNetwork& network) {
  const CScratchFolder& scratch = CScratchFolder::instance();
  const std::string path = scratch.write("saved.xml", "earlier");
  const auto failure = failureOf([&] { CDynetmlWriter().writeFile(network, path); });
  FUZZ_CHECK_MSG(!failure, "a network read from DyNetML cannot be saved: " + failure->message());
  return scratch.read("saved.xml");
}

// The saved text without the "source" and "target" attributes of "graph" and
// "input" lines.
std::string withoutNodeSetNames(const std::string& text) {
  std::string out;
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    lineEnd = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    std::string line = text.substr(lineStart, lineEnd - lineStart);
    if (line.starts_with("<input ") || line.starts_with("<graph ")) {
      for (const char* name : {" source=\"", " target=\""}) {
        const std::size_t at = line.find(name);
        if (at != std::string::npos) line.erase(at, line.find('"', at + std::strlen(name)) + 1 - at);
      }
    }
    out += line;
    lineStart = lineEnd;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const CFuzzInput input(data, size);
  CNetwork network;
  std::istringstream in{std::string(input.body())};
  const auto failure = failureOf([&] { CDynetmlSaxReader(network).parse(in); });
  checkNetwork(network);
  if (failure) return 0;

  const std::string once = saved(network);
  CNetwork again;
  const auto reloadFailure =
      failureOf([&] { CDynetmlSaxReader(again).parseFile(CScratchFolder::instance().path("saved.xml")); });
  FUZZ_CHECK_MSG(!reloadFailure, "a saved network does not load: " + reloadFailure->message());
  checkNetwork(again);
  checkSameShape(network, again, "a saved network loaded again");
  FUZZ_CHECK_MSG(withoutNodeSetNames(saved(again)) == withoutNodeSetNames(once),
                 "a saved network loads into another network");
  return 0;
}
