// A network made of fuzzed ids and weights, sent through every writer and
// back. A writer may refuse what its format cannot hold, with a message; a
// file it writes must read back as the same network, as far as the format
// holds one.
//
// Input: a seed byte, a count of weights (0 to 7) and that many 4-byte
// floats, then the agents' ids separated by NUL bytes.

#include <cmath>
#include <cstring>
#include <sstream>

#include "app/cli/command_line.h"
#include "app/cli/round_trip_support.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/scratch_folder.h"
#include "xml/graphml_reader.h"
#include "xml/graphml_writer.h"

using tabulink_testing::CFormatHolds;

namespace {

// One row of the format table: the extension names the file that convert() writes, and holds tells
// describeNetwork() what to compare after the trip.
struct CFormat {
  const char* extension;
  // When true, the format is tried once per graph id, passed on as --graph, and the expected
  // network is cut down to that graph.
  bool singleGraph;
  CFormatHolds holds;
};

constexpr CFormatHolds kTextMatrix{
    .wholeNetwork = false, .zeroEdges = false, .direction = false, .carriageReturns = false, .significantDigits = 6};
constexpr CFormatHolds kKeyedNodes{.repeatedValues = false, .measures = false, .graphProperties = false};
// Members left out keep the defaults of CFormatHolds, as all of them do for .graphml. Designated
// initializers must follow the order in which the members are declared.
const CFormat kFormats[] = {
    {".xml", false, {.propertyTypes = false, .significantDigits = 6}},
    {".graphml", false, {}},
    {".dl", true, kTextMatrix},
    {".##h", true, {.wholeNetwork = false, .zeroEdges = false, .direction = false}},
    {".csv", true, kTextMatrix},
    {".txt", true, kTextMatrix},
    {".net",
     false,
     {.nodeProperties = false,
      .repeatedValues = false,
      .measures = false,
      .graphProperties = false,
      .lineBreaks = false}},
    {".gml", false, kKeyedNodes},
    {".gexf", false, kKeyedNodes},
};

// True only when the command line returns 0; what it prints goes to local streams and is dropped.
// An empty graph leaves out --graph.
bool convert(const std::string& from, const std::string& to, const std::string& graph = {}) {
  std::vector<std::string> args = {"convert", from, to, "--force"};
  if (!graph.empty()) args.insert(args.end(), {"--graph", graph});
  std::ostringstream out;
  std::ostringstream err;
  return runCommandLine(args, CConsole{out, err, false}) == 0;
}

// Bytes beyond ASCII as two characters that are, so that ids stay UTF-8.
std::string idOf(std::string_view bytes) {
  std::string id;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x80) {
      id += c;
    } else {
      // The lowest bit picks a two-byte or a three-byte character: 0x81 gives the first, 0x80 the
      // second. Different inputs can therefore give equal ids, as 0x81 and 0x83 do.
      id += (static_cast<unsigned char>(c) & 1) != 0 ? "\xC3\xA9" : "\xE4\xB8\xAD";
    }
  }
  return id;
}

std::vector<float> weightsOf(CFuzzInput& input) {
  std::vector<float> weights;
  for (int count = input.takeByte() % 8; count > 0; --count) {
    // A braced list is evaluated left to right, so the four bytes keep their input order; function
    // arguments would not promise that.
    std::uint8_t bytes[4] = {input.takeByte(), input.takeByte(), input.takeByte(), input.takeByte()};
    float weight = 0;
    std::memcpy(&weight, bytes, sizeof weight);
    // Infinities and NaNs are dropped after their bytes are taken, so the result may be shorter
    // than the count.
    if (std::isfinite(weight)) weights.push_back(weight);
  }
  return weights;
}

std::vector<std::string> idsOf(std::string_view body) {
  std::vector<std::string> ids;
  while (!body.empty() && ids.size() < 40) {
    // Without a further NUL, find() gives npos, and the minimum makes the rest of the body the
    // last id.
    const std::size_t end = std::min(body.find('\0'), body.size());
    ids.push_back(idOf(body.substr(0, end)));
    // The clamp keeps remove_prefix() within the view. "a", NUL, NUL, "b" gives "a", an empty id
    // and "b", while a NUL at the very end adds no id.
    body.remove_prefix(std::min(end + 1, body.size()));
  }
  return ids;
}

// Works on its own copy, so the caller's network stays whole for the next trip.
CNetwork withOnlyGraph(CNetwork network, const std::string& id) {
  std::erase_if(network.graphs, [&](const CGraph& graph) { return graph.id() != id; });
  return network;
}

void checkTrip(const CNetwork& network, const std::string& start, const CFormat& format, const std::string& graph) {
  const CScratchFolder& scratch = CScratchFolder::instance();
  const std::string written = scratch.path(std::string("written") + format.extension);
  const std::string back = scratch.path("back.graphml");
  if (!convert(start, written, graph)) return;  // refused, with its message
  FUZZ_CHECK_MSG(convert(written, back), std::string("a written ") + format.extension + " file does not read back");
  CNetwork read;
  readGraphmlFile(back, read);
  const CNetwork expected = graph.empty() ? network : withOnlyGraph(network, graph);
  // Both sides are described under the same limits, so a loss the format is allowed does not count
  // as a difference.
  const std::string want = tabulink_testing::describeNetwork(expected, format.holds);
  const std::string got = tabulink_testing::describeNetwork(read, format.holds);
  FUZZ_CHECK_MSG(got == want, std::string("a trip through ") + format.extension + " " + graph +
                                  " changes the network:\n" + want + "\nread back:\n" + got);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFuzzInput input(data, size);
  const std::uint32_t seed = input.takeByte();
  std::vector<float> weights = weightsOf(input);
  // The weights must be taken before body() is read, since the ids are what follows them.
  const CNetwork network = tabulink_testing::roundTripNetwork(seed, idsOf(input.body()), std::move(weights));
  const std::string start = CScratchFolder::instance().path("start.graphml");
  // Written once per input; each trip starts from this same file, so no format inherits another's
  // losses.
  writeGraphmlFile(network, start);
  for (const CFormat& format : kFormats) {
    if (!format.singleGraph) {
      checkTrip(network, start, format, "");
      continue;
    }
    for (const char* graph : {"knows", "talks", "has"}) checkTrip(network, start, format, graph);
  }
  return 0;
}
