// A DyNetML document of any bytes, read into a fresh network. Whether the
// read completes or fails, the network keeps its invariants (above all: every
// graph's size equals its node sets). A network read whole, saved (into a
// file, replacing an earlier one) and loaded again is the same network, and
// saved once more gives the same bytes: reading what was written loses
// nothing more, but characters XML cannot hold, which are saved as U+FFFD
// (then it is the network loaded again whose saves stay the same).
// The comparison leaves out what the format itself does not
// bring back: the node-set names of graphs and of measure inputs (written as
// "source" and "target", read from "sourceName" and "targetName"), and the
// measures, which are added before their inputs are read, so that measures
// of one name change places (or merge) on every load.

#include <cstring>
#include <sstream>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/network_check.h"
#include "fuzz/scratch_folder.h"
#include "xml/dynetml_sax_reader.h"
#include "xml/dynetml_writer.h"
#include "xml/xml_text.h"

namespace {

std::string saved(const CNetwork& network) {
  const CScratchFolder& scratch = CScratchFolder::instance();
  const std::string path = scratch.write("saved.xml", "earlier");
  const auto failure = failureOf([&] { CDynetmlWriter(CWorkerPool::process()).writeFile(network, path); });
  FUZZ_CHECK_MSG(!failure, "a network read from DyNetML cannot be saved: " + failure->message());
  return scratch.read("saved.xml");
}

// Loads what saved() wrote last into `network`, which must succeed.
void loadSaved(CNetwork& network) {
  const auto failure = failureOf([&] {
    CDynetmlSaxReader(network, CWorkerPool::process()).parseFile(CScratchFolder::instance().path("saved.xml"));
  });
  FUZZ_CHECK_MSG(!failure, "a saved network does not load: " + failure->message());
}

// The saved text without its measures and without the "source" and "target"
// attributes of "graph" lines.
std::string comparable(const std::string& text) {
  std::string out;
  std::size_t lineStart = 0;
  bool inMeasures = false;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    lineEnd = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    std::string line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd;
    if (line.starts_with("<measures>")) inMeasures = true;
    if (inMeasures) {
      inMeasures = !line.starts_with("</measures>");
      continue;
    }
    if (line.starts_with("<graph ")) {
      for (const char* name : {" source=\"", " target=\""}) {
        const std::size_t at = line.find(name);
        if (at != std::string::npos) line.erase(at, line.find('"', at + std::strlen(name)) + 1 - at);
      }
    }
    out += line;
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
  loadSaved(again);
  checkNetwork(again);
  // A character XML cannot hold is saved as U+FFFD, and the network loaded
  // again differs from the first by those; it holds none of them.
  const std::int64_t unholdable = countXmlUnholdable(network, false);
  if (unholdable == 0) checkSameShape(network, again, "a saved network loaded again");
  FUZZ_CHECK_MSG(countXmlUnholdable(again, false) == 0, "a saved network loads with characters XML cannot hold");
  const std::string twice = saved(again);
  if (unholdable == 0) {
    FUZZ_CHECK_MSG(comparable(twice) == comparable(once), "a saved network loads into another network");
    return 0;
  }
  // Properties are kept in order of their names, and U+FFFD sorts after
  // most text: the network loaded again may list such properties elsewhere,
  // and holds one where two differed only in those characters. It holds
  // none of them, so from it on a save loads into the same network.
  CNetwork third;
  loadSaved(third);
  checkNetwork(third);
  FUZZ_CHECK_MSG(comparable(saved(third)) == comparable(twice), "a saved network loads into another network");
  return 0;
}
