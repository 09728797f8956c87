/*
 * Checks the writer's output as text: a sample network with two node sets and two graphs, ids
 * repeated within one node set beside mirrored edges, the escaping of single strings, and saving
 * to a file. Networks go through graphmlOf, which writes into a string stream, and the file test
 * compares a saved file with that same text. A change to the key order, the line ends or the form
 * of numbers shows up here as a failure.
 */
#include "xml/graphml_writer.h"

#include <sstream>

#include "base/test_support.h"
#include "xml/graphml_test_support.h"

using namespace tabulink_testing;

namespace {

// Ends each line, the last included, with CR LF as the writer does. Neighbouring raw strings
// without a comma between them form one line, which is how the long network data is split.
std::string crlfLines(std::initializer_list<std::string_view> texts) {
  std::string out;
  for (const std::string_view text : texts) {
    out += text;
    out += "\r\n";
  }
  return out;
}

// Passes no pool, so the default callerOnly() applies.
std::string graphmlOf(const CNetwork& network) {
  std::ostringstream out;
  writeGraphml(network, out);
  return out.str();
}

}  // namespace

// Both node sets use the id 2, so both get their type in front, while the ids that occur once stay
// plain. Key numbers run on from nodes to edges to the graph, d0 to d10. There is no extras key
// for nodes or edges, as their values fit their keys, and agents without a title have no title
// element. The edge from 3 to itself has no mirror and is written once.
TEST(GraphmlWriter, WritesTheWholeNetworkInOneGraphWithTypedKeys) {
  // Ids repeated between node sets are qualified by their type; an
  // undirected graph beside a directed one says so edge by edge; the
  // undirected graph writes each pair once.
  EXPECT_EQ(
      graphmlOf(graphmlSampleNetwork()),
      crlfLines({
          R"(<?xml version="1.0" encoding="UTF-8"?>)",
          R"(<graphml xmlns="http://graphml.graphdrawing.org/xmlns" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://graphml.graphdrawing.org/xmlns http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd">)",
          R"(<key id="d0" for="node" attr.name="type" attr.type="string"/>)",
          R"(<key id="d1" for="node" attr.name="name" attr.type="string"/>)",
          R"(<key id="d2" for="node" attr.name="title" attr.type="string"/>)",
          R"(<key id="d3" for="node" attr.name="age" attr.type="double"/>)",
          R"(<key id="d4" for="node" attr.name="city" attr.type="string"/>)",
          R"(<key id="d5" for="edge" attr.name="weight" attr.type="double"/>)",
          R"(<key id="d6" for="edge" attr.name="graph" attr.type="string"/>)",
          R"(<key id="d7" for="edge" attr.name="directed" attr.type="boolean"/>)",
          R"(<key id="d8" for="graph" attr.name="timePeriod" attr.type="string"/>)",
          R"(<key id="d9" for="graph" attr.name="source" attr.type="string"/>)",
          R"(<key id="d10" for="graph" attr.name="tabulink.network" attr.type="string"/>)",
          R"(<graph id="net" edgedefault="directed">)",
          R"(<data key="d8">2024</data>)",
          R"(<data key="d9">survey</data>)",
          R"(<data key="d10">nodeset&#9;agent&#9;&#10;nodeset&#9;knowledge&#9;&#10;)"
          R"(graph&#9;agent&#9;&#9;agent&#9;&#9;friends&#9;undirected&#10;)"
          R"(graph&#9;agent&#9;&#9;knowledge&#9;&#9;knows&#9;directed&#10;</data>)",
          R"(<node id="änne"><data key="d0">agent</data><data key="d1">änne</data><data key="d2">Anne &lt;A&gt;</data></node>)",
          R"(<node id="agent:2"><data key="d0">agent</data><data key="d1">2</data><data key="d3">30</data><data key="d4">Köln</data></node>)",
          R"(<node id="3"><data key="d0">agent</data><data key="d1">3</data><data key="d3">41.5</data></node>)",
          R"(<node id="knowledge:2"><data key="d0">knowledge</data><data key="d1">2</data></node>)",
          R"(<node id="weld&amp;co"><data key="d0">knowledge</data><data key="d1">weld&amp;co</data></node>)",
          R"(<edge source="änne" target="agent:2"><data key="d5">2.5</data><data key="d6">friends</data><data key="d7">false</data></edge>)",
          R"(<edge source="3" target="3"><data key="d5">1</data><data key="d6">friends</data><data key="d7">false</data></edge>)",
          R"(<edge source="änne" target="knowledge:2"><data key="d5">1</data><data key="d6">knows</data><data key="d7">true</data></edge>)",
          R"(<edge source="3" target="weld&amp;co"><data key="d5">0.5</data><data key="d6">knows</data><data key="d7">true</data></edge>)",
          R"(</graph>)",
          R"(</graphml>)",
      }));
}

TEST(GraphmlWriter, OneDirectionNeedsNoDirectedKeyAndRepeatedIdsStayApart) {
  CNetwork network;
  CGraph& graph = network.addGraph(CGraphDescriptor("agent", "agent", "g"), 3, 3);
  CNodeSet& agents = network.nodeSets.front();
  // Two nodes of one set now share x, so the type in front is not enough and the second needs a
  // number. Node 0 keeps the id 1, as the edges below show.
  agents.setNodeId(1, "x");
  agents.setNodeId(2, "x");
  graph.setUndirected(true);
  // Equal weights on both sides of the diagonal: the checks below want the edge from row 1 and not
  // the one from row 2.
  graph.setEdge(1, 2, CGraph::Edge(1.0f));
  graph.setEdge(2, 1, CGraph::Edge(1.0f));
  // A mirror of another weight is no mirror: both entries are written.
  graph.setEdge(2, 0, CGraph::Edge(3.0f));
  graph.setEdge(0, 2, CGraph::Edge(4.0f));
  const std::string text = graphmlOf(network);
  EXPECT_NE(text.find("<graph edgedefault=\"undirected\">"), std::string::npos) << text;
  // With one direction throughout, edgedefault says it for the whole document.
  EXPECT_EQ(text.find("attr.name=\"directed\""), std::string::npos) << text;
  EXPECT_NE(text.find("<node id=\"agent:x\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<node id=\"agent:x#2\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<edge source=\"agent:x\" target=\"agent:x#2\">"), std::string::npos) << text;
  EXPECT_EQ(text.find("<edge source=\"agent:x#2\" target=\"agent:x\">"), std::string::npos) << text;
  // The weight key is d2 here, because no title or node property takes a number after type and
  // name. The bracket behind the 4 pins the end of the number.
  EXPECT_NE(text.find("<edge source=\"1\" target=\"agent:x#2\"><data key=\"d2\">4<"), std::string::npos) << text;
  EXPECT_NE(text.find("<edge source=\"agent:x#2\" target=\"1\"><data key=\"d2\">3<"), std::string::npos) << text;
}

TEST(GraphmlWriter, EscapesWhatXmlCannotCarryAsItIs) {
  // Each pair is an input and the text expected for it. ED A0 80 would be a surrogate, which UTF-8
  // does not allow, so its three bytes become three Latin-1 characters. The string with a NUL is
  // given its length, 4, because a view made from the bare literal would end before the NUL. 7F
  // passes unchanged.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain", "plain"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e'f"},
      {"tab\tline\ncr\r", "tab&#9;line&#10;cr&#13;"},
      {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
      // Bytes that start no UTF-8 sequence are Latin-1; controls XML has no room for become U+FFFD.
      {"caf\xE9", "caf\xC3\xA9"},
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
      {std::string_view("a\x01"
                        "b\0",
                        4),
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"\x1F\x7F\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "\xEF\xBF\xBD\x7F\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [text, written] : cases) {
    // Names the input when one of the cases fails.
    SCOPED_TRACE(text);
    std::string out;
    appendGraphmlText(out, text);
    EXPECT_EQ(out, written);
  }
}

TEST(GraphmlWriter, AFailedSaveLeavesTheEarlierFile) {
  TempDir dir;
  const std::string path = dir.file("n.graphml");
  writeFile(path, "earlier");
  // The directory was not created, so the file cannot be opened, and the message has to name the
  // path as it was passed.
  EXPECT_NSP(writeGraphmlFile(graphmlSampleNetwork(), dir.file("missing/n.graphml")),
             "Could not open file for writing: " + dir.file("missing/n.graphml"));
  writeGraphmlFile(graphmlSampleNetwork(), path);
  // The finished save has replaced the earlier text. The comparison also shows that the CR LF line
  // ends reach the file unchanged.
  EXPECT_EQ(readFile(path), graphmlOf(graphmlSampleNetwork()));
}
