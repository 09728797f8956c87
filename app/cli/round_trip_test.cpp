// The round-trip guard: seeded networks that hold everything a trip may
// lose, sent through every writer and back through our reader, and from
// every format to every other, compared as what both formats hold. A new
// reader or writer joins by a line in kFormats.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "app/cli/command_line_test_support.h"
#include "app/cli/round_trip_support.h"
#include "base/test_support.h"
#include "xml/graphml_reader.h"
#include "xml/graphml_writer.h"

using namespace tabulink_testing;

namespace {

struct CFormat {
  const char* name;
  const char* extension;
  bool singleGraph;  // holds one graph, picked with --graph
  CFormatHolds holds;
  // The largest value a cell holds; a writer refuses a graph with larger
  // ones, so the trip is tried with them cut to it as well.
  float largest = std::numeric_limits<float>::max();
  // The --from and --to word where the extension does not tell the format.
  const char* word = nullptr;
};

constexpr CFormatHolds kWhole{};
constexpr CFormatHolds kDynetml{.propertyTypes = false, .significantDigits = 6};
constexpr CFormatHolds kTextMatrix{
    .wholeNetwork = false, .zeroEdges = false, .direction = false, .carriageReturns = false, .significantDigits = 6};
constexpr CFormatHolds kBinaryMatrix{.wholeNetwork = false, .zeroEdges = false, .direction = false};
constexpr CFormatHolds kPajek{
    .nodeProperties = false, .repeatedValues = false, .measures = false, .graphProperties = false, .lineBreaks = false};
constexpr CFormatHolds kKeyedNodes{.repeatedValues = false, .measures = false, .graphProperties = false};
// Edge tables name node sets and graphs only by their nodes and edges.
constexpr CFormatHolds kEdgeTables{.wholeNetwork = false,
                                   .propertyTypes = false,
                                   .repeatedValues = false,
                                   .measures = false,
                                   .graphProperties = false,
                                   .carriageReturns = false,
                                   .edgelessGraphs = false};

const std::vector<CFormat> kFormats = {
    {"dynetml", ".xml", false, kDynetml},
    {"graphml", ".graphml", false, kWhole},
    {"dl", ".dl", true, kTextMatrix},
    {"ucinet", ".##h", true, kBinaryMatrix, 1e37f},
    {"csv", ".csv", true, kTextMatrix},
    {"raw", ".txt", true, kTextMatrix},
    {"pajek", ".net", false, kPajek},
    {"gml", ".gml", false, kKeyedNodes},
    {"gexf", ".gexf", false, kKeyedNodes},
    {"edges", ".csv", false, kEdgeTables, std::numeric_limits<float>::max(), "edges"},
};

// The graphs a single-graph file is tried with: one-mode directed, one-mode
// undirected, two-mode.
const std::vector<std::string> kSingleGraphs = {"knows", "talks", "has"};

constexpr std::uint32_t kSeeds[] = {1, 2, 3};

class RoundTrip : public ::testing::Test {
protected:
  // `network` as GraphML in the scratch folder: the trip's start, exact.
  std::string start(const CNetwork& network) {
    const std::string path = dir_.file("start.graphml");
    writeGraphmlFile(network, path);
    return path;
  }

  // Runs `convert from to [--graph graph]`; false (with the failure added)
  // when it fails.
  // `fromWord` and `toWord` name the formats where the extensions do not.
  bool convert(const std::string& from, const std::string& to, const std::string& graph = {},
               const char* fromWord = nullptr, const char* toWord = nullptr) {
    std::vector<std::string> args = {"convert", from, to};
    if (!graph.empty()) args.insert(args.end(), {"--graph", graph});
    if (fromWord != nullptr) args.insert(args.end(), {"--from", fromWord});
    if (toWord != nullptr) args.insert(args.end(), {"--to", toWord});
    const CCommandLineRun run = runCaptured(args);
    EXPECT_EQ(run.status, 0) << "convert " << from << " " << to << " " << graph << ":\n" << run.err;
    return run.status == 0;
  }

  // The network a file holds, read through the hub and GraphML, which keeps
  // all of it exactly.
  CNetwork readBack(const std::string& path, const char* word = nullptr) {
    const std::string back = dir_.file("back.graphml");
    CNetwork network;
    if (convert(path, back, {}, word)) readGraphmlFile(back, network);
    return network;
  }

  std::string file(const CFormat& format, const std::string& stem) {
    return dir_.file(stem + std::string(format.extension));
  }

  TempDir dir_;
};

// `network` with every value beyond `largest` (either sign) cut to it.
CNetwork withValuesUpTo(CNetwork network, float largest) {
  for (CGraph& graph : network.graphs) {
    for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
      std::vector<std::pair<std::int32_t, float>> cut;
      for (const auto& entry : graph.row(row)) {
        const float value = entry.edge().value;
        if (value > largest || value < -largest) cut.emplace_back(entry.column, value > 0 ? largest : -largest);
      }
      for (const auto& [column, value] : cut) graph.setEdge(row, column, CAttributeEdge<float>(value));
    }
  }
  return network;
}

// `network` with only the graph `id`, as a single-graph file holds it.
CNetwork withOnlyGraph(CNetwork network, const std::string& id) {
  std::erase_if(network.graphs, [&](const CGraph& graph) { return graph.id() != id; });
  return network;
}

// The first line where `actual` and `expected` differ, with the line before
// it, or empty when they are the same.
std::string firstDifference(const std::string& actual, const std::string& expected) {
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  if (at == actual.size() && at == expected.size()) return {};
  const std::size_t lineStart = expected.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from =
      lineStart == std::string::npos || lineStart == 0 ? 0 : expected.rfind('\n', lineStart - 1) + 1;
  const auto lineAt = [&](const std::string& text) {
    const std::size_t end = text.find('\n', at);
    return text.substr(from, (end == std::string::npos ? text.size() : end) - from);
  };
  return "expected:\n" + lineAt(expected) + "\nread back:\n" + lineAt(actual);
}

#define EXPECT_SAME_NETWORK(actual, expected, holds)                                                                  \
  do {                                                                                                                \
    const std::string difference = firstDifference(describeNetwork(actual, holds), describeNetwork(expected, holds)); \
    EXPECT_TRUE(difference.empty()) << difference;                                                                    \
  } while (false)

}  // namespace

TEST_F(RoundTrip, EveryWriterReadsBackAsTheSameNetwork) {
  for (const std::uint32_t seed : kSeeds) {
    for (const CFormat& format : kFormats) {
      const CNetwork network = withValuesUpTo(roundTripNetwork(seed), format.largest);
      const std::string begin = start(network);
      for (const std::string& graph : format.singleGraph ? kSingleGraphs : std::vector<std::string>{""}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + format.name + " " + graph);
        const std::string written = file(format, "written");
        if (!convert(begin, written, graph, nullptr, format.word)) continue;
        const CNetwork expected = graph.empty() ? network : withOnlyGraph(network, graph);
        EXPECT_SAME_NETWORK(readBack(written, format.word), expected, format.holds);
      }
    }
  }
}

TEST_F(RoundTrip, AValueAFormatCannotHoldIsRefusedWithAMessage) {
  const std::string begin = start(roundTripNetwork(kSeeds[0]));
  const CCommandLineRun run = runCaptured({"convert", begin, file(kFormats[3], "big"), "--graph", "has"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.find("UCINET reads a cell above 1e37 as missing") != std::string::npos) << run.err;
}

TEST_F(RoundTrip, EveryFormatToEveryOtherKeepsWhatBothHold) {
  for (const CFormat& from : kFormats) {
    for (const CFormat& to : kFormats) {
      const CNetwork network = withValuesUpTo(roundTripNetwork(kSeeds[0]), std::min(from.largest, to.largest));
      const std::string begin = start(network);
      const bool single = from.singleGraph || to.singleGraph;
      for (const std::string& graph : single ? kSingleGraphs : std::vector<std::string>{""}) {
        SCOPED_TRACE(std::string(from.name) + " to " + to.name + " " + graph);
        const std::string first = file(from, "first");
        const std::string second = file(to, "second");
        if (!convert(begin, first, from.singleGraph ? graph : "", nullptr, from.word)) continue;
        if (!convert(first, second, to.singleGraph && !from.singleGraph ? graph : "", from.word, to.word)) continue;
        const CFormatHolds holds = bothHold(from.holds, to.holds);
        const CNetwork expected = graph.empty() ? network : withOnlyGraph(network, graph);
        EXPECT_SAME_NETWORK(readBack(second, to.word), expected, holds);
      }
    }
  }
}
