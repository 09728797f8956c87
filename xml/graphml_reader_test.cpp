/*
 * Feeds the GraphML reader documents spelled out in the tests and compares what comes back as
 * text. Graph bodies usually pass through read or readWith, which put kHead in front; shape then
 * boils the network down to a few lines, while dynetmlOf serves where the whole network has to
 * match. Options go in through CGraphmlReadOptions, and the report that returns is checked by its
 * fields and by graphmlReportText. Cases about encodings, entities and recognising a file bring
 * their own prolog, since there the first bytes are what matters.
 */
#include "xml/graphml_reader.h"

#include <sstream>

#include "base/test_support.h"
#include "model/graph_test_support.h"
#include "xml/graphml_test_support.h"
#include "xml/graphml_writer.h"

using namespace tabulink_testing;

namespace {

constexpr std::string_view kHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<graphml xmlns="http://graphml.graphdrawing.org/xmlns">
)";

// "type: id id ..." per node set, then "source x target : id = edges" per graph.
std::string shape(const CNetwork& network) {
  std::string out;
  for (const CNodeSet& set : network.nodeSets) {
    out += set.typeName() + ":";
    // Ids come out in index order, which is what the pairs in the edge list refer to: after
    // "agent: a b", (0,1) runs from a to b.
    for (const CNode& node : set.nodes()) out += " " + std::string(node.id());
    out += "\n";
  }
  // A document without edges leaves no graph in the network, so its shape ends after the node
  // sets, as in "agent: a".
  for (const CGraph& graph : network.graphs) {
    // The undirected mark is needed because the edge list alone cannot tell: an undirected edge
    // shows up as (0,1) and (1,0), just like two directed ones.
    out += graph.descriptor.fullText() + (graph.undirected() ? " (undirected)" : "") + " = " + edgesOf(graph) + "\n";
  }
  return out;
}

// Drops the reader's result, which says whether the wanted graph was found; a refused document
// still surfaces, as an exception that fails the test.
CNetwork read(std::string_view body, std::string_view graphId = {}) {
  CNetwork network;
  readGraphmlText(std::string(kHead) + std::string(body), network, graphId);
  return network;
}

}  // namespace

// Comparing the DyNetML text of both networks covers ids, titles, properties and edges in one go.
// The checks after it pin two details by hand: a title whose angle brackets had to be escaped, and
// a number that must come back as a number.
TEST(GraphmlReader, AFileTabulinkWroteComesBackAsTheNetworkItCameFrom) {
  const CNetwork network = graphmlSampleNetwork();
  std::ostringstream out;
  writeGraphml(network, out);
  CNetwork back;
  EXPECT_FALSE(readGraphmlText(out.str(), back));
  EXPECT_EQ(dynetmlOf(back), dynetmlOf(network));
  EXPECT_EQ(back.nodeSets.front().node(0).title(), "Anne <A>");
  double age = 0;
  ASSERT_TRUE(back.nodeSets.front().node(1).properties().front().data.getReal(0, age));
  EXPECT_EQ(age, 30);
}

// Three dialects, each with its own trap. In the first, a to b carries no data and takes the
// default 2, while the loop on b has its own 0.5 and is listed once. In the second, the edge
// precedes its nodes, so its ends can be resolved only later, and its directed="false" makes the
// whole graph undirected because no directed edge stands beside it. In the third, a description is
// not a name, so the nodes keep n0 and n1; without a weight key the edge counts 1.
TEST(GraphmlReader, TakesTheFilesOfOtherProgramsWithTheirDefaults) {
  // As networkx writes them: keys d0, d1, ids as names, a default weight.
  EXPECT_EQ(shape(read(R"(<key id="d0" for="edge" attr.name="weight" attr.type="double"><default>2</default></key>
<key id="d1" for="node" attr.name="color" attr.type="string"><default>red</default></key>
<graph edgedefault="undirected">
<node id="a"/><node id="b"><data key="d1">blue</data></node>
<edge source="a" target="b"/>
<edge source="b" target="b"><data key="d0">0.5</data></edge>
</graph></graphml>)")),
            "agent: a b\nagent x agent : agent x agent (undirected) = (0,1)=2 (1,0)=2 (1,1)=0.5\n");

  // As igraph writes them: nodes n0, n1 with their names as data; an edge
  // may come before its nodes; ports and descriptions are passed over.
  EXPECT_EQ(shape(read(R"(<key id="v_name" for="node" attr.name="name" attr.type="string"/>
<graph id="G" edgedefault="directed"><desc>x</desc>
<edge source="n1" target="n0" directed="false"/>
<node id="n0"><data key="v_name">ann</data><port name="p"/></node>
<node id="n1"><data key="v_name">bob</data></node>
</graph></graphml>)")),
            "agent: ann bob\nagent x agent : agent x agent (undirected) = (0,1)=1 (1,0)=1\n");

  // As yEd writes them: drawing data of its own, keys without attr.name.
  EXPECT_EQ(shape(read(R"(<key id="d6" for="node" yfiles.type="nodegraphics"/>
<key id="d7" for="node" attr.name="description" attr.type="string"/>
<graph id="G" edgedefault="directed">
<node id="n0"><data key="d6"><y:ShapeNode xmlns:y="http://www.yworks.com/xml/graphml"><y:Fill color="#FFCC00"/></y:ShapeNode></data></node>
<node id="n1"><data key="d7">plain</data></node>
<edge id="e0" source="n0" target="n1"/>
</graph></graphml>)")),
            "agent: n0 n1\nagent x agent : agent x agent = (0,1)=1\n");
}

// An id that no graph bears falls back to the first graph instead of failing: asking for "three"
// gives the same shape as asking for nothing. The returned bool tells a real match from that
// fallback, and the network takes over the id of the graph read.
TEST(GraphmlReader, ReadsTheGraphAskedForOrTheFirst) {
  const std::string_view body = R"(<graph id="one" edgedefault="directed"><node id="a"/></graph>
<graph id="two" edgedefault="directed"><node id="b"/><node id="c"/><edge source="b" target="c"/></graph></graphml>)";
  EXPECT_EQ(shape(read(body)), "agent: a\n");
  EXPECT_EQ(shape(read(body, "two")), "agent: b c\nagent x agent : agent x agent = (0,1)=1\n");
  EXPECT_EQ(shape(read(body, "three")), "agent: a\n");
  CNetwork network;
  EXPECT_TRUE(readGraphmlText(std::string(kHead) + std::string(body), network, "two"));
  EXPECT_EQ(network.id, "two");
}

TEST(GraphmlReader, RefusesBadDocumentsNamingTheLineAndLeavesTheNetworkAsItWas) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"<graph edgedefault=\"directed\">\n<node id=\"a\">\n</graph></graphml>",
       "Invalid GraphML at line 5: mismatched tag"},
      {"<key id=\"d0\" for=\"node\"/>\n<key id=\"d0\" for=\"edge\"/>\n</graphml>",
       "Invalid GraphML at line 4: the key d0 is declared twice"},
      {"<graph edgedefault=\"directed\"><node id=\"a\"/>\n<edge source=\"a\" target=\"b\"/>\n</graph></graphml>",
       "Invalid GraphML at line 4: the edge's target b is no node of the graph"},
      {"<graph edgedefault=\"directed\">\n<node id=\"a\"/><node id=\"a\"/></graph></graphml>",
       "Invalid GraphML at line 4: the node a is declared twice"},
      {"<graph edgedefault=\"directed\"><node id=\"a\">\n<graph edgedefault=\"directed\"/></node></graph></graphml>",
       "Invalid GraphML at line 4: a graph nested in a node or an edge cannot be read; Tabulink's networks are flat"},
      {"<graph edgedefault=\"directed\">\n<hyperedge/></graph></graphml>",
       "Invalid GraphML at line 4: a hyperedge cannot be read; Tabulink's graphs join two nodes per edge"},
      {"<graph edgedefault=\"directed\"><node id=\"a\"><data key=\"nokey\">1</data></node></graph></graphml>",
       "Invalid GraphML at line 3: the data names the key nokey, which no key declares"},
      {"<key id=\"w\" for=\"edge\" attr.name=\"weight\" attr.type=\"double\"/><graph edgedefault=\"directed\">"
       "<node id=\"a\"/>\n<edge source=\"a\" target=\"a\"><data key=\"w\">heavy</data></edge></graph></graphml>",
       "Invalid GraphML at line 4: the weight heavy of an edge is no number"},
      {"</graphml>", "Invalid GraphML: the document holds no graph element."},
  };
  for (const auto& [body, message] : cases) {
    SCOPED_TRACE(message);
    // Starts from a filled network, since on an empty one a half-done read that cleared it would
    // go unnoticed.
    CNetwork network = graphmlSampleNetwork();
    EXPECT_NSP(readGraphmlText(std::string(kHead) + std::string(body), network), message);
    EXPECT_EQ(dynetmlOf(network), dynetmlOf(graphmlSampleNetwork()));
  }
  CNetwork network;
  EXPECT_NSP(readGraphmlText("<DynamicNetwork/>", network),
             "Invalid GraphML at line 1: the root element is DynamicNetwork, not graphml");
  EXPECT_NSP(readGraphmlFile("/nonexistent/n.graphml", network), "Could not open the file");
}

TEST(GraphmlReader, AGraphmlDocumentIsKnownByItsFirstElement) {
  // Pairs the start of a text with the verdict. A byte order mark, a comment, a document type with
  // its own declarations and a namespace prefix may all come before or around the name. A graphml
  // inside a comment does not count, nor does "<graphml" cut off after the name, which might yet
  // go on as "<graphmlx".
  const std::pair<std::string_view, bool> cases[] = {
      {"<graphml/>", true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- made by hand -->\n<graphml xmlns=\"x\">", true},
      {"<?xml version=\"1.0\"?><!DOCTYPE graphml [<!ENTITY a \"b\">]><g:graphml xmlns:g=\"x\">", true},
      {"<!DOCTYPE graphml SYSTEM \"graphml.dtd\">\n<graphml>", true},
      {"<?xml version=\"1.0\"?><DynamicNetwork><MetaMatrix>", false},
      {"<graphmlx>", false},
      {"<?xml version=\"1.0\"?><!-- <graphml> -->", false},
      {"<graphml", false},
      {"person,manager\n", false},
      {"", false},
  };
  for (const auto& [head, expected] : cases) EXPECT_EQ(isGraphmlText(head), expected) << head;
}

namespace {

// Takes the network by reference because the caller needs both it and the report. The defaults add
// up parallel edges and keep their weights.
CGraphmlReadReport readWith(std::string_view body, CNetwork& network, EdgeCombine combine = EdgeCombine::Add,
                            bool countEdges = false) {
  CGraphmlReadOptions options;
  options.combine = combine;
  options.countEdges = countEdges;
  return readGraphmlText(std::string(kHead) + std::string(body), network, options);
}

}  // namespace

// Both keys of a name feed the same value: a to b gets 2.5 through d2, b to a gets 3 through d1,
// and node a is named through d4 although d3 is declared first. Node b carries both, so bob from
// d3 wins and robert stays behind as a property.
TEST(GraphmlReader, KeysOfOneNameAreOneValueWhicheverAnElementCarries) {
  // As networkx writes whole and decimal weights: two keys named weight.
  CNetwork network;
  readWith(R"(<key id="d1" for="edge" attr.name="weight" attr.type="long"/>
<key id="d2" for="edge" attr.name="weight" attr.type="double"/>
<key id="d3" for="node" attr.name="name" attr.type="string"/>
<key id="d4" for="node" attr.name="name" attr.type="string"/>
<graph edgedefault="directed">
<node id="a"><data key="d4">ann</data></node><node id="b"><data key="d3">bob</data><data key="d4">robert</data></node>
<edge source="a" target="b"><data key="d2">2.5</data></edge>
<edge source="b" target="a"><data key="d1">3</data></edge>
</graph></graphml>)",
           network);
  EXPECT_EQ(shape(network), "agent: ann bob\nagent x agent : agent x agent = (0,1)=2.5 (1,0)=3\n");
  // Where a node carries both, the first declared names it and the other is a property.
  ASSERT_EQ(network.nodeSets.front().node(1).properties().size(), 1u);
  EXPECT_EQ(network.nodeSets.front().node(1).properties().front().name, "name");
}

TEST(GraphmlReader, CombinesParallelEdgesUnderThePolicyAndCountsThem) {
  // A multigraph, and in an undirected graph a pair named both ways.
  const std::string_view body = R"(<key id="w" for="edge" attr.name="weight" attr.type="double"/>
<graph edgedefault="undirected"><node id="a"/><node id="b"/><node id="c"/>
<edge source="a" target="b"><data key="w">2</data></edge>
<edge source="b" target="a"><data key="w">5</data></edge>
<edge source="a" target="b"><data key="w">0.1</data></edge>
<edge source="c" target="c"><data key="w">4</data></edge>
</graph></graphml>)";
  // The pair a and b is named three times with weights 2, 5 and 0.1, the second time the other way
  // round. Add gives 7.1, Replace keeps the last, 0.1, Keep the first, 2, and Max 5. Counting
  // ignores the weights, so the pair gets 3 and the loop on c gets 1 instead of 4.
  const struct {
    EdgeCombine combine;
    bool count;
    std::string_view edges;
  } cases[] = {
      {EdgeCombine::Add, false, "(0,1)=7.1 (1,0)=7.1 (2,2)=4"},
      {EdgeCombine::Replace, false, "(0,1)=0.1 (1,0)=0.1 (2,2)=4"},
      {EdgeCombine::Keep, false, "(0,1)=2 (1,0)=2 (2,2)=4"},
      {EdgeCombine::Max, false, "(0,1)=5 (1,0)=5 (2,2)=4"},
      {EdgeCombine::Add, true, "(0,1)=3 (1,0)=3 (2,2)=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edges);
    CNetwork network;
    const CGraphmlReadReport report = readWith(body, network, c.combine, c.count);
    EXPECT_EQ(shape(network),
              "agent: a b c\nagent x agent : agent x agent (undirected) = " + std::string(c.edges) + "\n");
    // Three edges on one pair make two combined, as the first has nothing to merge with. The loop
    // on c stands alone and adds none, and the policy does not change the number.
    EXPECT_EQ(report.combinedEdges, 2);
    // The word in brackets is the one passed in here, not derived from the policy, so "sum" is
    // expected for Replace and Max as well.
    EXPECT_EQ(graphmlReportText(report, "sum"), "; 2 parallel edges combined (sum)");
  }
}

// One directed edge is enough to make the graph directed, whatever edgedefault says. The
// undirected edge b to c is then stored as (1,2) and (2,1), while a to b stays one way, and the
// report counts the edge once, not its two entries.
TEST(GraphmlReader, EdgesOfBothDirectionsKeepTheirsInADirectedGraph) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      // One undirected edge among directed ones, either way round.
      {R"(<graph edgedefault="directed"><node id="a"/><node id="b"/><node id="c"/>
<edge source="a" target="b"/><edge source="b" target="c" directed="false"/></graph></graphml>)",
       "agent x agent : agent x agent = (0,1)=1 (1,2)=1 (2,1)=1\n"},
      {R"(<graph edgedefault="undirected"><node id="a"/><node id="b"/><node id="c"/>
<edge source="b" target="c"/><edge source="a" target="b" directed="true"/></graph></graphml>)",
       "agent x agent : agent x agent = (0,1)=1 (1,2)=1 (2,1)=1\n"},
  };
  for (const auto& [body, graph] : cases) {
    CNetwork network;
    const CGraphmlReadReport report = readWith(body, network);
    EXPECT_EQ(shape(network), "agent: a b c\n" + std::string(graph));
    EXPECT_EQ(graphmlReportText(report, "sum"), "; 1 undirected edge of directed graphs set both ways");
  }
}

// A graph without an id is named by its place in the document counted from 1, so the middle one is
// #2 whichever graph is read.
TEST(GraphmlReader, NamesTheGraphsLeftOut) {
  const std::string_view body = R"(<graph id="one" edgedefault="directed"><node id="a"/></graph>
<graph edgedefault="directed"><node id="b"/></graph>
<graph id="three" edgedefault="directed"><node id="c"/></graph></graphml>)";
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "; graphs left out: #2, three"},
      {"three", "; graphs left out: one, #2"},
  };
  for (const auto& [wanted, text] : cases) {
    CNetwork network;
    CGraphmlReadOptions options;
    options.graphId = wanted;
    const CGraphmlReadReport report = readGraphmlText(std::string(kHead) + std::string(body), network, options);
    EXPECT_EQ(graphmlReportText(report, "sum"), text);
    // With no id asked for, the first graph is read but does not count as matched.
    EXPECT_EQ(report.matched, !wanted.empty());
  }
}

// The order of precedence for a node's name is the key called name, then the label, then the id:
// n1 is "named" despite its label Bob, and n2 has nothing but its id. Of two labels the first
// counts, and the elements and line break inside it add nothing to "Alice".
TEST(GraphmlReader, AYedNodeLabelNamesANodeThatNoKeyNames) {
  EXPECT_EQ(shape(read(R"(<key id="d6" for="node" yfiles.type="nodegraphics"/>
<key id="d7" for="node" attr.name="name" attr.type="string"/>
<graph id="G" edgedefault="directed">
<node id="n0"><data key="d6"><y:ShapeNode xmlns:y="http://www.yworks.com/xml/graphml"><y:Fill color="#FFCC00"/>
<y:NodeLabel alignment="center">Alice<y:LabelModel><y:SmartNodeLabelModel distance="4.0"/></y:LabelModel>
</y:NodeLabel><y:NodeLabel>second</y:NodeLabel></y:ShapeNode></data></node>
<node id="n1"><data key="d6"><y:ShapeNode xmlns:y="http://www.yworks.com/xml/graphml"><y:NodeLabel>Bob</y:NodeLabel>
</y:ShapeNode></data><data key="d7">named</data></node>
<node id="n2"/>
</graph></graphml>)")),
            "agent: Alice named n2\n");
}

TEST(GraphmlReader, ReadsTheEncodingsItKnowsAndRefusesEntitiesItCannotExpand) {
  // Byte F6 is ö and byte 80 the euro sign in windows-1252. The second tells it from Latin-1,
  // where 80 is a control character; in UTF-8 they become two and three bytes.
  const std::string body =
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\"><graph edgedefault=\"directed\">"
      "<node id=\"K\xF6ln\x80\"/></graph></graphml>";
  CNetwork network;
  readGraphmlText("<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body, network);
  EXPECT_EQ(shape(network), "agent: K\xC3\xB6ln\xE2\x82\xAC\n");
  // UTF-16 with its mark, little-endian, as Windows tools save it.
  std::string utf16 = "\xFF\xFE";
  // For plain ASCII, UTF-16 little-endian is the character followed by a zero byte, so no real
  // conversion is needed here.
  for (const char c :
       std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><graphml><graph><node id=\"z\"/></graph></graphml>")) {
    utf16 += c;
    utf16 += '\0';
  }
  // Reads into the network that still holds the node from before; the shape shows z alone, so a
  // read replaces the content and does not add to it.
  readGraphmlText(utf16, network);
  EXPECT_EQ(shape(network), "agent: z\n");
  EXPECT_TRUE(isGraphmlText(utf16));

  const std::pair<std::string_view, std::string_view> refused[] = {
      {"<!DOCTYPE graphml SYSTEM \"graphml.dtd\">\n<graphml><key id=\"k\"/><graph><node id=\"a\"><data "
       "key=\"k\">&who;</data>"
       "</node></graph></graphml>",
       "Invalid GraphML at line 2: the entity &who; is not declared in the document, and Tabulink reads no definitions "
       "from outside it"},
      {"<!DOCTYPE graphml [<!ENTITY who SYSTEM \"who.txt\">]>\n<graphml><key id=\"k\"/><graph><node id=\"a\"><data "
       "key=\"k\">&who;</data>"
       "</node></graph></graphml>",
       "Invalid GraphML at line 2: an entity stands for the file who.txt outside the document, which Tabulink does not "
       "read"},
  };
  for (const auto& [document, message] : refused) {
    EXPECT_NSP(readGraphmlText(document, network), message);
  }
}

TEST(GraphmlReader, AFileIsKnownAsGraphmlHoweverLongItsProlog) {
  const TempDir dir;
  // Pushes the root element more than 300 KiB into the file, so that a verdict taken from a short
  // stretch at the start would miss it. With the same prolog, another root or none at all must
  // still give false.
  const std::string comment = "<!--" + std::string(300 * 1024, '-').replace(0, 1, " ") + " -->\n";
  const std::pair<std::string, bool> cases[] = {
      {"<?xml version=\"1.0\"?>\n" + comment + "<graphml><graph/></graphml>", true},
      {"<?xml version=\"1.0\"?>\n" + comment + "<DynamicNetwork/>", false},
      {"<?xml version=\"1.0\"?>\n" + comment, false},
  };
  for (const auto& [text, expected] : cases) {
    writeFile(dir.file("n.xml"), text);
    EXPECT_EQ(isGraphmlFile(dir.file("n.xml")), expected);
  }
}
