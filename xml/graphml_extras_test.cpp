/*
 * Sends networks through the writer and the reader and compares what comes back. describe spells a
 * network out as text, down to each edge and the order things are stored in, so two networks are
 * compared as two strings and a failure shows where they part. graphmlOf and readBack are the two
 * directions of the trip. The remaining tests look for key declarations in the written text, check
 * how numbers are spelled, and give the reader documents made by hand or damaged on purpose.
 */
#include "xml/graphml_extras.h"

#include <charconv>
#include <set>
#include <sstream>

#include "base/test_support.h"
#include "base/text.h"
#include "model/graph_test_support.h"
#include "xml/graphml_reader.h"
#include "xml/graphml_test_support.h"
#include "xml/graphml_writer.h"

using namespace tabulink_testing;

namespace {

std::string graphmlOf(const CNetwork& network) {
  std::ostringstream out;
  writeGraphml(network, out);
  return out.str();
}

CNetwork readBack(const CNetwork& network) {
  CNetwork read;
  readGraphmlText(graphmlOf(network), read);
  return read;
}

// With no precision given, std::to_chars writes the shortest text that reads back as the same
// double, so unequal numbers never share a text. It writes no terminator, hence the string is
// built from the start and the returned end.
std::string exact(double value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A value with its kind, reals to the last bit.
std::string valueOf(const CData& data) {
  // Only the first value is looked at, and a number is tried before the type is asked for. What is
  // neither a number nor a text comes out as "none".
  double real = 0;
  if (data.getReal(0, real)) return "real " + exact(real);
  return data.type() == CData::kTypeText ? "text " + data.valueText(0) : "none";
}

// Shared by the network, its nodes, graphs and edges. Items are appended in the order the lists
// hold them, so a reader that keeps every property but reorders them fails the comparison too.
void describe(std::string& out, const CAttributeList& properties, const CMeasureList& measures) {
  for (const CAttribute& property : properties) {
    out += " [" + property.name + "|" + property.category + "|" + valueOf(property.data) + "]";
  }
  for (const CAttributeMeasure& measure : measures) {
    out += " {" + measure.name + "|" + valueOf(measure.value);
    for (const CGraphDescriptor& input : measure.inputs) out += "|" + input.fullText();
    out += "}";
  }
}

// Everything the network holds, exactly.
std::string describe(const CNetwork& network) {
  std::string out = "network " + network.id + " " + network.timePeriod;
  describe(out, network.properties, network.measures);
  for (const CNodeSet& set : network.nodeSets) {
    out += "\nset " + set.keyText();
    for (const CNode& node : set.nodes()) {
      out += "\n  node <" + std::string(node.id()) + "> title <" + node.title() + ">";
      describe(out, node.properties(), node.measures());
    }
  }
  for (const CGraph& graph : network.graphs) {
    out += "\ngraph " + graph.descriptor.source.keyText() + " x " + graph.descriptor.target.keyText() + " : " +
           graph.id() + (graph.undirected() ? " undirected" : " directed") + " " + dimensionsOf(graph);
    describe(out, graph.properties, graph.measures);
    // Edges are listed by row, each as (row,column)=value with its attributes after it. An edge
    // has no measures to show, so an empty list is passed for them.
    for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
      for (const auto& entry : graph.row(row)) {
        out += "\n  (" + intToText(row) + "," + intToText(entry.column) +
               ")=" + exact(static_cast<double>(entry.edge().value));
        describe(out, entry.edge().attributes(), {});
      }
    }
  }
  return out;
}

}  // namespace

// The first comparison shows that nothing describe prints is lost. The second writes the network
// read back once more and expects the same document, which also catches differences that describe
// does not print.
TEST(GraphmlExtras, AWrittenNetworkReadsBackAsTheSameNetwork) {
  const CNetwork network = graphmlFullNetwork();
  const CNetwork read = readBack(network);
  EXPECT_EQ(describe(read), describe(network));
  EXPECT_EQ(graphmlOf(read), graphmlOf(network));
}

// Searching for the bare key names covers both declarations and data, so the extras must be absent
// altogether, and the network must still come back whole without them.
TEST(GraphmlExtras, NetworksOfOneKindOfValueNeedNoExtrasOnNodes) {
  const CNetwork network = graphmlSampleNetwork();
  const std::string text = graphmlOf(network);
  EXPECT_EQ(text.find(kGraphmlNodeExtrasKey), std::string::npos) << text;
  EXPECT_EQ(text.find(kGraphmlEdgeExtrasKey), std::string::npos) << text;
  EXPECT_EQ(describe(readBack(network)), describe(network));
}

// Each fragment starts at the domain and holds the opening quote of the name, so "type" cannot
// match inside "tabulink.type". A property called "tabulink.node" appears as
// "tabulink.tabulink.node", which leaves the single prefix to our extras key.
TEST(GraphmlExtras, OurKeysGiveWayToPropertiesOfTheirNames) {
  const std::string text = graphmlOf(graphmlFullNetwork());
  for (const std::string_view key : {
           R"(for="node" attr.name="tabulink.type")",
           R"(for="node" attr.name="tabulink.name")",
           R"(for="node" attr.name="tabulink.title")",
           R"(for="node" attr.name="type")",
           R"(for="node" attr.name="name")",
           R"(for="node" attr.name="title")",
           R"(for="node" attr.name="tabulink.tabulink.node")",
           R"(for="node" attr.name="tabulink.node")",
           R"(for="edge" attr.name="tabulink.weight")",
           R"(for="edge" attr.name="weight" attr.type="string")",
           R"(for="edge" attr.name="graph")",
           R"(for="graph" attr.name="timePeriod")",
       }) {
    EXPECT_NE(text.find(key), std::string::npos) << key;
  }
  // Each attr.name once in its domain.
  std::set<std::string> names;
  for (std::size_t at = text.find("<key "); at != std::string::npos; at = text.find("<key ", at + 1)) {
    // The text kept runs from the domain to just before the type. The id in front is left out
    // because it differs from key to key and would make every entry unique, hiding a repeated
    // name.
    const std::size_t from = text.find(" for=", at);
    const std::string key = text.substr(from, text.find(" attr.type=", at) - from);
    EXPECT_TRUE(names.insert(key).second) << key;
  }
}

TEST(GraphmlExtras, NumbersAreTheShortestTextsThatReadBackTheSame) {
  const std::pair<double, std::string_view> reals[] = {
      {1234567.0, "1234567"}, {0.1, "0.1"}, {1e30, "1e+30"}, {-2.5, "-2.5"}, {0.1234567890123, "0.1234567890123"}};
  for (const auto& [value, text] : reals) {
    std::string out;
    appendGraphmlReal(out, value);
    EXPECT_EQ(out, text);
  }
  // 16777217 is 2^24 + 1, which a float cannot hold, so the literal is already 16777216. The last
  // value is the exception to the short form: its shortest float text, read as a double, rounds to
  // another float, so the longer text of the double is expected.
  const std::pair<float, std::string_view> floats[] = {{1234567.0f, "1234567"},
                                                       {0.1f, "0.1"},
                                                       {1e-7f, "1e-07"},
                                                       {16777217.0f, "16777216"},
                                                       {std::numeric_limits<float>::max(), "3.4028235e+38"},
                                                       {7.038531e-26f, "7.038530691851209e-26"}};
  for (const auto& [value, text] : floats) {
    std::string out;
    appendGraphmlReal(out, value);
    EXPECT_EQ(out, text);
    // Reads the text as a double and narrows it afterwards, since that detour is where a text that
    // is right for a float can still give a neighbouring one.
    double read = 0;
    std::from_chars(out.data(), out.data() + out.size(), read);
    EXPECT_EQ(static_cast<float>(read), value) << out;
  }
}

// The names collide with each other and with ids of the file. "n1" gets its file id because "x" is
// taken, which in turn takes the name of "n2", and so on down to "n4". The last node finds both
// its name and its file id "x" taken and becomes "x#2".
TEST(GraphmlExtras, NodesOfOneNameFromAnotherProgramStayApart) {
  const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<graphml xmlns="http://graphml.graphdrawing.org/xmlns">
<key id="v_name" for="node" attr.name="name" attr.type="string"/>
<graph edgedefault="directed">
<node id="n0"><data key="v_name">x</data></node>
<node id="n1"><data key="v_name">x</data></node>
<node id="n2"><data key="v_name">n1</data></node>
<node id="n3"><data key="v_name">n1</data></node>
<node id="n4"><data key="v_name">n2</data></node>
<node id="x"><data key="v_name">x</data></node>
<edge source="n1" target="n3"/>
</graph>
</graphml>
)";
  CNetwork network;
  readGraphmlText(text, network);
  // A node whose id had to change keeps its name as title. The edge goes by the file's ids, so n1
  // to n3 lands at row 1, column 3, with the default weight 1.
  EXPECT_EQ(describe(network),
            "network  \nset agent"
            "\n  node <x> title <>\n  node <n1> title <x>\n  node <n2> title <n1>\n  node <n3> title <n1>\n  node <n4> "
            "title <n2>\n  node <x#2> title <x>"
            "\ngraph agent x agent : agent x agent directed 6x6\n  (1,3)=1");
}

TEST(GraphmlExtras, UnreadableExtrasAreRefused) {
  std::string text = graphmlOf(graphmlSampleNetwork());
  const std::string line = "nodeset&#9;agent&#9;&#10;";
  // Drops the tab before the empty name, leaving the item two fields where it needs three. Should
  // the writer stop producing this line, replace throws on the failed search, so the test cannot
  // run on an undamaged document.
  text.replace(text.find(line), line.size(), "nodeset&#9;agent&#10;");
  CNetwork network;
  EXPECT_NSP(readGraphmlText(text, network), "Invalid GraphML: Tabulink's data cannot be read at: nodeset\tagent");
}
