#include "xml/xml_text.h"

#include "base/test_support.h"

using namespace std::literals;

TEST(XmlText, CountsTheCharactersXmlCannotHold) {
  const std::pair<std::string_view, std::int64_t> cases[] = {
      {"plain", 0},
      {"tab\tline\ncr\r", 0},
      {"\x01\x02\x1F", 3},
      {"nul\0"sv, 1},
      {"\x7F\xC2\x80\xC3\xA9", 0},      // DEL and the C1 controls XML holds
      {"\xEF\xBF\xBE\xEF\xBF\xBF", 2},  // U+FFFE, U+FFFF
      {"\xEF\xBF\xBD\xEF\xBF", 0},      // U+FFFD itself, a cut sequence
      {"\xEF\xEF\xBF\xBF", 1},          // a stray byte, then U+FFFF
      {"\xFF\xFE", 0},                  // stray bytes are Latin-1
  };
  for (const auto& [text, count] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    EXPECT_EQ(countXmlUnholdable(text), count);
  }
}

// Every text a document holds counts, once however often it is named, and
// numbers never.
TEST(XmlText, ANetworkCountsEachOfItsTextsOnce) {
  CNetwork network;
  network.id = "n\x01";
  network.timePeriod = "\x02";
  addProperty(network.properties, "p\x03", CData("v\x04"));
  CGraph& graph =
      network.addGraph(CGraphDescriptor(CNodeSetKey("agent", "a\x05"), CNodeSetKey("agent"), "g\x06"), 2, 2);
  CNodeSet& agents = *network.findNodeSet(CNodeSetKey("agent"));
  agents.key.name = "a\x05";
  agents.setNodeId(0, "x\x07");
  agents.node(0).setTitle("\x08");
  addProperty(agents.node(1).editProperties(), "age\x0B", CData(3.0));
  CAttribute sourced("city", CData("\x0C"));
  sourced.category = "\x0E";
  addProperty(agents.node(1).editProperties(), sourced);
  graph.setUndirected(true);
  CGraph::Edge edge(1.0f);
  addProperty(edge.mutableAttributes(), "e", CData("\x0F"));
  graph.setEdge(0, 1, edge);
  graph.setEdge(1, 0, edge);
  EXPECT_EQ(countXmlUnholdable(network, false), 12);
  EXPECT_EQ(countXmlUnholdable(network, true), 13);
}
