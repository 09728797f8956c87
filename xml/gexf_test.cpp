/*
 * Tests the writer by its exact text, the reader by short documents, and both together by writing
 * a network and reading it back. Most checks start from graphmlSampleNetwork and compare networks
 * through their text forms, networkText and nodeDetailsOf. The helpers written and read join the
 * functions under test to the shared test support. Refused documents are read into a filled
 * network, which shows that it stays as it was.
 */
#include "base/test_support.h"
#include "model/network_file_test_support.h"
#include "model/network_text_test_support.h"
#include "xml/gexf_reader.h"
#include "xml/gexf_writer.h"
#include "xml/graphml_test_support.h"

using namespace tabulink_testing;

namespace {

// A caller that passes leftBehind also gets the summary of what the document could not hold.
std::string written(const CNetwork& network, std::string* leftBehind = nullptr) {
  return writtenBy(writeGexf, network, leftBehind);
}

CNetwork read(std::string_view text) { return readBy(readGexfText, text); }

// Names an older namespace than the writer's, which the reader accepts because it looks only at
// element names. It leaves the gexf element open for each case to close.
constexpr std::string_view kHead = "<gexf xmlns=\"http://www.gexf.net/1.2draft\" version=\"1.2\">";

}  // namespace

TEST(GexfWriter, DeclaresAttributesAndGivesEveryEdgeItsWeightAndKind) {
  std::string leftBehind;
  // The id "2" occurs in both node sets, so it is written as "agent:2" and "knowledge:2", while
  // "3" stays plain. The undirected pair appears once, as edge 0. The two graphs differ in
  // direction, so each edge states its type, and age is a double because both 30 and 41.5 are
  // reals.
  EXPECT_EQ(
      written(graphmlSampleNetwork(), &leftBehind),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<gexf xmlns=\"http://gexf.net/1.3\" version=\"1.3\">\r\n"
      "  <meta>\r\n"
      "    <description>net</description>\r\n"
      "    <tabulink:network xmlns:tabulink=\"urn:tabulink:network\">nodeset&#9;agent&#9;&#10;"
      "nodeset&#9;knowledge&#9;&#10;graph&#9;agent&#9;&#9;agent&#9;&#9;friends&#9;undirected&#10;"
      "graph&#9;agent&#9;&#9;knowledge&#9;&#9;knows&#9;directed&#10;</tabulink:network>\r\n"
      "  </meta>\r\n"
      "  <graph mode=\"static\" defaultedgetype=\"directed\">\r\n"
      "    <attributes class=\"node\">\r\n"
      "      <attribute id=\"0\" title=\"type\" type=\"string\"/>\r\n"
      "      <attribute id=\"1\" title=\"title\" type=\"string\"/>\r\n"
      "      <attribute id=\"2\" title=\"age\" type=\"double\"/>\r\n"
      "      <attribute id=\"3\" title=\"city\" type=\"string\"/>\r\n"
      "    </attributes>\r\n"
      "    <nodes>\r\n"
      "      <node id=\"\xC3\xA4nne\" label=\"\xC3\xA4nne\"><attvalues><attvalue for=\"0\" value=\"agent\"/>"
      "<attvalue for=\"1\" value=\"Anne &lt;A&gt;\"/></attvalues></node>\r\n"
      "      <node id=\"agent:2\" label=\"2\"><attvalues><attvalue for=\"0\" value=\"agent\"/>"
      "<attvalue for=\"2\" value=\"30\"/><attvalue for=\"3\" value=\"K\xC3\xB6ln\"/></attvalues></node>\r\n"
      "      <node id=\"3\" label=\"3\"><attvalues><attvalue for=\"0\" value=\"agent\"/>"
      "<attvalue for=\"2\" value=\"41.5\"/></attvalues></node>\r\n"
      "      <node id=\"knowledge:2\" label=\"2\"><attvalues><attvalue for=\"0\" "
      "value=\"knowledge\"/></attvalues></node>\r\n"
      "      <node id=\"weld&amp;co\" label=\"weld&amp;co\"><attvalues><attvalue for=\"0\" "
      "value=\"knowledge\"/></attvalues></node>\r\n"
      "    </nodes>\r\n"
      "    <edges>\r\n"
      "      <edge id=\"0\" source=\"\xC3\xA4nne\" target=\"agent:2\" weight=\"2.5\" kind=\"friends\" "
      "type=\"undirected\"/>\r\n"
      "      <edge id=\"1\" source=\"3\" target=\"3\" weight=\"1\" kind=\"friends\" type=\"undirected\"/>\r\n"
      "      <edge id=\"2\" source=\"\xC3\xA4nne\" target=\"knowledge:2\" weight=\"1\" kind=\"knows\" "
      "type=\"directed\"/>\r\n"
      "      <edge id=\"3\" source=\"3\" target=\"weld&amp;co\" weight=\"0.5\" kind=\"knows\" type=\"directed\"/>\r\n"
      "    </edges>\r\n"
      "  </graph>\r\n"
      "</gexf>\r\n");
  // These have no place in the document, so they must turn up in the summary.
  EXPECT_EQ(leftBehind, "1 network property, 1 time period");
}

TEST(GexfReader, ReadsWhatItWritesAsTheSameNetwork) {
  const CNetwork network = graphmlSampleNetwork();
  const CNetwork back = read(written(network));
  EXPECT_EQ(networkText(back), networkText(network));
  EXPECT_EQ(nodeDetailsOf(back), nodeDetailsOf(network));
  // The id travels by a way of its own, the description element in meta.
  EXPECT_EQ(back.id, "net");
}

TEST(GexfReader, ReadsTheFilesOfGephiAndNetworkx) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // In the first case neither node gives a type, so both take the default "task"; "A b" is the
  // first node's label and "b" the second one's id. The weight 2 stands both ways, as the graph is
  // undirected. In the second both edges wait for their nodes: "mutual" makes k undirected with
  // weight 1, and the other edge, with neither kind nor type, opens a directed graph with 0.25
  // from y (1) to x (0).
  const Case cases[] = {
      {"defaults, undirected, visual data and spells passed over",
       std::string(kHead) +
           "<graph defaultedgetype=\"undirected\"><attributes class=\"node\"><attribute id=\"0\" title=\"type\" "
           "type=\"string\"><default>task</default></attribute></attributes><nodes>"
           "<node id=\"a\" label=\"A b\"><viz:color r=\"1\" g=\"2\" b=\"3\"/></node><node id=\"b\"/></nodes>"
           "<edges><edge source=\"a\" target=\"b\" weight=\"2\"><spells><spell start=\"1\"/></spells></edge>"
           "</edges></graph></gexf>",
       "set task: A b b\ngraph task x task : task x task undirected 2x2: (0,1)=2 (1,0)=2\n"},
      {"per-edge type and kind, an edge before its nodes",
       std::string(kHead) + "<graph><edges><edge source=\"x\" target=\"y\" kind=\"k\" type=\"mutual\"/>"
                            "<edge source=\"y\" target=\"x\" weight=\"0.25\"/></edges>"
                            "<nodes><node id=\"x\"/><node id=\"y\"/></nodes></graph></gexf>",
       "set agent: x y\ngraph agent x agent : k undirected 2x2: (0,1)=1 (1,0)=1\n"
       "graph agent x agent : agent x agent directed 2x2: (1,0)=0.25\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(networkText(read(c.text)), c.expected);
  }
  CNetwork network;
  // One for viz:color and one for spells; the spell inside and its start are not counted again.
  EXPECT_EQ(readGexfText(cases[0].text, network), 2);
}

TEST(GexfReader, RefusesBadInputAndLeavesTheNetworkAsItWas) {
  const std::string head(kHead);
  const std::pair<std::string, const char*> cases[] = {
      {"<graphml/>", "Invalid GEXF at line 1: the root element is graphml, not gexf"},
      {head + "<graph><nodes><node id=\"a\"/>\n<node id=\"a\"/></nodes></graph></gexf>",
       "Invalid GEXF at line 2: the node a is declared twice"},
      {head + "<graph><nodes><node id=\"a\"/></nodes><edges>\n<edge source=\"a\" target=\"z\"/></edges></graph></gexf>",
       "Invalid GEXF at line 2: the edge's target z is no node of the graph"},
      {head + "<graph><nodes><node id=\"a\"/></nodes><edges><edge source=\"a\" target=\"a\" "
              "weight=\"w\"/></edges></graph></gexf>",
       "Invalid GEXF at line 1: the weight w of an edge is no number"},
      {head + "<graph><nodes><node id=\"a\"><attvalues><attvalue for=\"9\" "
              "value=\"1\"/></attvalues></node></nodes></graph></gexf>",
       "Invalid GEXF at line 1: the value names the attribute 9, which no attribute declares"},
      {head + "<graph><nodes><node id=\"a\">", "Invalid GEXF at line 1: no element found"},
      {head + "</gexf>", "Invalid GEXF: the document holds no graph element."},
  };
  for (const auto& [text, message] : cases) {
    // Starts from a filled network, since an empty one would not show whether a failed read had
    // cleared it.
    CNetwork network = graphmlSampleNetwork();
    EXPECT_NSP(readGexfText(text, network), message);
    EXPECT_EQ(networkText(network), networkText(graphmlSampleNetwork()));
  }
  // The declaration, the comment and the line breaks must all be stepped over to reach the root.
  EXPECT_TRUE(isGexfText("<?xml version=\"1.0\"?>\n<!-- c -->\n<gexf version=\"1.3\">"));
  EXPECT_FALSE(isGexfText("<graphml>"));
}

TEST(GexfWriter, GivesItsOwnAttributesNamesNoPropertyHas) {
  struct Case {
    const char* property;
    const char* declared;  // what the document declares for the node set and the property
  };
  // A property named "type" or "title" pushes only the writer's attribute of that name to its
  // "tabulink." form. One already named "tabulink.type" leaves both plain titles as they are, for
  // it is the property that gets a further prefix.
  const Case cases[] = {
      {"type", "title=\"tabulink.type\" type=\"string\"/>\r\n      <attribute id=\"1\" title=\"title\""},
      {"title", "title=\"type\" type=\"string\"/>\r\n      <attribute id=\"1\" title=\"tabulink.title\""},
      {"tabulink.type", "title=\"type\" type=\"string\"/>\r\n      <attribute id=\"1\" title=\"title\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    CNetwork network = graphmlSampleNetwork();
    // A node set without nodes and a graph without edges leave no trace among the nodes and edges,
    // so only the structure element can bring them back.
    network.addNodeSet(CNodeSetKey("location"), 0);
    network.addGraph(CGraphDescriptor("knowledge", "knowledge", "empty"), 2, 2);
    addProperty(network.nodeSets[0].node(1).editProperties(), c.property, CData("not the node set"));
    const std::string text = written(network);
    EXPECT_NE(text.find(std::string("<attribute id=\"0\" ") + c.declared), std::string::npos) << text;
    // The right titles are not enough: the reader must also tell the node set from the property
    // that bears its name.
    const CNetwork back = read(text);
    EXPECT_EQ(networkText(back), networkText(network));
    EXPECT_EQ(nodeDetailsOf(back), nodeDetailsOf(network));
  }
}
