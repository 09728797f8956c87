/*
 * Checks how DyNetML documents become a CNetwork, and how far a network survives being written by
 * CDynetmlWriter and read back. Hand-written documents go through a stream with load() or
 * loaded(), while saved ones go through a file with saved() and parseFile(). The outcome is turned
 * into short strings by edgesOf(), idsOf() and propertiesOf(), so that one comparison covers
 * order, indexes and values together. expectConsistent() then compares graph sizes with node sets,
 * also after a failed read. The tests share no state: networks, readers and temporary directories
 * are local to the test that uses them.
 */
#include "xml/dynetml_sax_reader.h"

#include <random>
#include <sstream>

#include "base/test_support.h"
#include "base/text.h"
#include "xml/dynetml_writer.h"

using tabulink_testing::readFile;
using tabulink_testing::sourcePath;
using tabulink_testing::TempDir;

namespace {

using Edge = CGraph::Edge;

// The reader lives for one call, so its open elements and current owners start fresh each time,
// while `network` keeps what earlier calls put in it. An exception from the parse passes through
// to the caller and leaves in `network` what was added before it; the tests of messages and of
// damaged documents depend on that.
void load(CNetwork& network, std::string_view document) {
  CDynetmlSaxReader reader(network);
  // Braces are needed here: with parentheses the line would declare a function named `in` that
  // takes a std::string called `document`.
  std::istringstream in{std::string(document)};
  reader.parse(in);
}

// For documents expected to parse. The reader, which holds a reference to the local network, is
// already gone when the network is returned.
CNetwork loaded(std::string_view document) {
  CNetwork network;
  load(network, document);
  return network;
}

// A document with one MetaMatrix around `body`.
std::string metaMatrix(std::string_view body) {
  // `body` may leave elements open when the document is meant to fail inside it, since the parse
  // then stops before it reaches the end tags appended here. A body meant to load must be
  // balanced.
  return "<DynamicNetwork><MetaMatrix>" + std::string(body) + "</MetaMatrix></DynamicNetwork>";
}

// Fixes the indexes that the expected edge strings rely on: agents a, b, c are 0, 1, 2 and task t
// is 0, so an agent by task edge from b to t shows as "1>0". The task set is the last one, which
// makes it the one that takes a later stray node.
constexpr std::string_view kAgents =
    "<nodes><nodeset type=\"agent\"><node id=\"a\"/><node id=\"b\"/><node id=\"c\"/></nodeset>"
    "<nodeset type=\"task\"><node id=\"t\"/></nodeset></nodes>";

// Every stored entry as "row>column=value;", row by row.
std::string edgesOf(const CGraph& graph) {
  // Within a row the entries come in the graph's own order, which the expected strings take to be
  // by column and not by reading: edges b to c and then b to a are expected as "1>0=...;1>2=...;".
  // Entries of value 0 are listed too, so a stored zero differs from a missing edge.
  std::string out;
  for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
    for (const auto& entry : graph.row(row)) {
      out += std::to_string(row) + ">" + std::to_string(entry.column) + "=" + realToText(entry.edge().value) + ";";
    }
  }
  return out;
}

// Gives each id followed by a space, with a title that is not empty in parentheses between them,
// as in "a(second) b ". A missing title and an empty one look the same here.
std::string idsOf(const CNodeSet& set) {
  std::string out;
  for (const CNode& node : set.nodes())
    (out += node.id()) += (node.title().empty() ? "" : "(" + node.title() + ")") + " ";
  return out;
}

// Gives "category:name=value/type " for each property, so ":p=1/4 " is a property p without
// category whose value is the text "1"; 4 is the type number that text has in these expectations.
// With the type in the string, a number that came back as text does not pass for the original.
std::string propertiesOf(const CAttributeList& properties) {
  std::string out;
  // The list's own order shows in the result. The expected strings take it to be sorted, not the
  // order of reading: "np" is read before the empty name below, yet is expected after it.
  for (const CAttribute& property : properties) {
    out += property.category + ":" + property.name + "=" + property.data.valueText(0) + "/" +
           std::to_string(property.data.type()) + " ";
  }
  return out;
}

// The network's graphs must always be as large as their node sets.
void expectConsistent(const CNetwork& network) {
  // Node sets are looked up by the graph's own descriptor, whose type may differ in case from the
  // set's: a graph on "AGENT" is expected to find the set "agent".
  for (const CGraph& graph : network.graphs) {
    const CNodeSet* rows = network.findNodeSet(graph.descriptor.source);
    const CNodeSet* columns = network.findNodeSet(graph.descriptor.target);
    // These two stop the helper before the null pointers would be used below. They leave only this
    // function, so the calling test goes on after a failure here.
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(graph.rowCount(), rows->nodeCount()) << graph.descriptor.fullText();
    EXPECT_EQ(graph.columnCount(), columns->nodeCount()) << graph.descriptor.fullText();
    for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
      // Rows are bounded by the loop, so only the column of an entry needs checking: one at or
      // past columnCount() would name a node that does not exist.
      for (const auto& entry : graph.row(row)) EXPECT_LT(entry.column, graph.columnCount());
    }
  }
}

// A network that uses every part of the format, with texts that need escaping.
CNetwork richNetwork() {
  // Node counts and graph sizes are kept in step by hand: five agents and two tasks, hence graphs
  // of 5 by 5 and 5 by 2. Adding a node here means changing the sizes given to addGraph() as well.
  CNetwork network;
  network.id = "net \"1\"";
  network.timePeriod = "2005";
  addProperty(network.properties, "source", CData("survey <2005> & after"));
  CDescriptorSet inputs{CGraphDescriptor("agent", "agent", "knows"), CGraphDescriptor("agent", "task", "")};
  addMeasure(network.measures, CAttributeMeasure("density", inputs, CData(0.25)));

  CNodeSet& agents = network.addNodeSet(CNodeSetKey("agent"), 0);
  // The third id would end its attribute and start another node if its quote were written as it
  // is. The fourth mixes markup characters, UTF-8 of two and three bytes, and a tab and line ends,
  // which an XML parser turns into spaces in an attribute unless they are written as character
  // references.
  for (const std::string& id : std::vector<std::string>{
           "a", "6\" ruler", "&#x\"/><node id=\"x", "it's <b> & \xC3\xA9 \xE4\xB8\xAD\t\r\n", std::string(5000, 'L')}) {
    agents.appendNode(CNode(id));
  }
  agents.node(0).setTitle("Alice & \"Bob\"");
  addProperty(agents.node(0).editProperties(), "note", CData(std::string(3000, 'p') + "\""));
  addProperty(agents.node(1).editProperties(), "size", CData("3"));
  addMeasure(agents.node(1).editMeasures(), CAttributeMeasure("degree", {}, CData(2.0)));
  CNodeSet& tasks = network.addNodeSet(CNodeSetKey("task"), 0);
  tasks.appendNode(CNode("t1"));
  tasks.appendNode(CNode("t2"));
  // A set without nodes has to survive as well; the round trip compares the number of node sets,
  // so dropping it would show.
  network.addNodeSet(CNodeSetKey("empty"), 0);

  CGraph& knows = network.addGraph(CGraphDescriptor("agent", "agent", "knows"), 5, 5);
  knows.setEdge(0, 1, Edge(1));
  knows.setEdge(1, 0, Edge(0.5f));
  knows.setEdge(4, 2, Edge(1234567));
  addProperty(knows.properties, "kind", CData("social"));
  addMeasure(knows.measures, CAttributeMeasure("edges", {}, CData(3.0)));
  // "Agent" against "agent" checks that case does not matter when types are matched: the graph has
  // to count as one-mode and find the same node set on both sides.
  CGraph& friends = network.addGraph(CGraphDescriptor("agent", "Agent", "friends"), 5, 5);
  friends.setUndirected(true);
  // Both cells of the pair 0 and 3 are set, as the loaded graph will hold them, since the reader
  // mirrors the edges of an undirected one-mode graph. The loop at (2, 2) is its own mirror and
  // needs one cell.
  for (const auto& [row, column] : {std::pair{0, 3}, {3, 0}, {2, 2}}) friends.setEdge(row, column, Edge(2));
  CGraph& assigned = network.addGraph(CGraphDescriptor("agent", "task", ""), 5, 2);
  // An undirected graph between two different node sets has no mirror cells. Both edges lie below
  // the diagonal, (1, 0) and (4, 1), so a writer that saved only the upper half of undirected
  // graphs would lose them.
  assigned.setUndirected(true);
  assigned.setEdge(1, 0, Edge(-3));
  assigned.setEdge(4, 1, Edge(1e-5f));
  return network;
}

// Returns the path so that calls can be nested in readFile() or parseFile(). The file belongs to
// `dir`, which has to outlive its use, and files that are compared with each other need different
// names.
std::string saved(const CNetwork& network, const TempDir& dir, const std::string& name) {
  const std::string path = dir.file(name);
  CDynetmlWriter().writeFile(network, path);
  return path;
}

}  // namespace

// Compares the loaded network part by part, so that a failure names the part, then compares whole
// files. Counts are asserted before they bound an index into the loaded network's lists.
TEST(DynetmlReader, RoundTripKeepsTheNetwork) {
  TempDir dir;
  const CNetwork original = richNetwork();
  const std::string first = saved(original, dir, "first.xml");
  CNetwork network;
  CDynetmlSaxReader(network).parseFile(first);

  EXPECT_EQ(network.id, original.id);
  EXPECT_EQ(network.timePeriod, "2005");
  EXPECT_EQ(propertiesOf(network.properties), propertiesOf(original.properties));
  ASSERT_EQ(network.measures.size(), 1u);
  EXPECT_EQ(network.measures[0].inputs.size(), 2u);
  ASSERT_EQ(network.nodeSets.size(), original.nodeSets.size());
  for (std::size_t i = 0; i < original.nodeSets.size(); ++i) {
    SCOPED_TRACE(original.nodeSets[i].key.type);
    EXPECT_EQ(network.nodeSets[i].key.type, original.nodeSets[i].key.type);
    EXPECT_EQ(idsOf(network.nodeSets[i]), idsOf(original.nodeSets[i]));
    for (std::int32_t n = 0; n < original.nodeSets[i].nodeCount(); ++n) {
      EXPECT_EQ(propertiesOf(network.nodeSets[i].node(n).properties()),
                propertiesOf(original.nodeSets[i].node(n).properties()));
      // Only the number of measures is compared here; their names, values and inputs are covered
      // by the comparison of the two files at the end.
      EXPECT_EQ(network.nodeSets[i].node(n).measures().size(), original.nodeSets[i].node(n).measures().size());
    }
  }
  ASSERT_EQ(network.graphs.size(), original.graphs.size());
  for (std::size_t i = 0; i < original.graphs.size(); ++i) {
    SCOPED_TRACE(original.graphs[i].descriptor.fullText());
    EXPECT_EQ(network.graphs[i].descriptor.fullText(), original.graphs[i].descriptor.fullText());
    // Only a one-mode graph carries its direction in the file.
    if (original.graphs[i].descriptor.isOneMode()) {
      EXPECT_EQ(network.graphs[i].undirected(), original.graphs[i].undirected());
    }
    EXPECT_EQ(edgesOf(network.graphs[i]), edgesOf(original.graphs[i]));
    EXPECT_EQ(propertiesOf(network.graphs[i].properties), propertiesOf(original.graphs[i].properties));
    EXPECT_EQ(network.graphs[i].measures.size(), original.graphs[i].measures.size());
  }
  expectConsistent(network);

  // Nothing of this network is lost on the way, so saving it again gives the same file.
  EXPECT_EQ(readFile(saved(network, dir, "second.xml")), readFile(first));
}

// Texts of every kind come back as they were, a byte outside UTF-8 as its
// Latin-1 character; from the second save on, a save of a loaded network is
// the file it was loaded from, whichever writer wrote the first.
TEST(DynetmlReader, TextsSurviveTheTripAndTheSecondSaveIsTheFirst) {
  TempDir dir;
  // Leaves the loaded network in `network` for the next save, and returns the ids of its first
  // node set. at() throws when nothing was loaded, where an index would read past the end.
  const auto idsAfterLoad = [](const std::string& path, CNetwork& network) {
    // Starts from an empty network, so that nothing of an earlier load can pass for the result of
    // this one.
    network = CNetwork();
    CDynetmlSaxReader(network).parseFile(path);
    return idsOf(network.nodeSets.at(0));
  };
  CNetwork network;
  CNodeSet& agents = network.addNodeSet(CNodeSetKey("agent"), 0);
  // The second and third ids are literal text that looks like references. Written without escaping
  // their ampersands they would load as "a" and "&", and the former would then merge with the
  // first node. The last id is a lone byte that is not valid UTF-8.
  for (const char* id : {"a", "&#x61;", "&amp;", "jos\xC3\xA9", "\xE4\xB8\xAD", "\xE9"}) agents.appendNode(CNode(id));
  const std::string first = saved(network, dir, "first.xml");
  // Two spellings are expected in the first save: a character decoded from UTF-8 gets four hex
  // digits (&#x00E9;), a stray byte gets two (&#xE9;).
  EXPECT_NE(readFile(first).find("<node id=\"jos&#x00E9;\"/>\r\n<node id=\"&#x4E2D;\"/>\r\n<node id=\"&#xE9;\"/>"),
            std::string::npos);
  EXPECT_EQ(idsAfterLoad(first, network), "a &#x61; &amp; jos\xC3\xA9 \xE4\xB8\xAD \xC3\xA9 ");
  // The stray byte has by now become the two UTF-8 bytes C3 A9, so this save spells it &#x00E9;
  // where the first had &#xE9;. That is why the files are compared from the second save on.
  const std::string second = saved(network, dir, "second.xml");
  // Called for the load alone; the ids were checked above.
  idsAfterLoad(second, network);
  EXPECT_EQ(readFile(saved(network, dir, "third.xml")), readFile(second));

  // The earlier writer's bytes, and a standard writer's references.
  const std::string earlier = dir.file("earlier.xml");
  // The first two ids spell UTF-8 byte by byte: C3 A9 is U+00E9 and E4 B8 AD is U+4E2D, so such
  // runs of references have to be joined into one character. In the third id, 233 is E9 in hex and
  // follows a whole character, so it stands for U+00E9 itself.
  tabulink_testing::writeFile(earlier, metaMatrix("<nodes><nodeset type=\"agent\"><node id=\"jos&#xC3;&#xA9;\"/>"
                                                  "<node id=\"&#xE4;&#xB8;&#xAD;\"/><node id=\"&#x4E2D;&#233;\"/>"
                                                  "</nodeset></nodes>"));
  EXPECT_EQ(idsAfterLoad(earlier, network), "jos\xC3\xA9 \xE4\xB8\xAD \xE4\xB8\xAD\xC3\xA9 ");
  // Once loaded, the different spellings are the same text, so the save has a single form for
  // them.
  const std::string resaved = readFile(saved(network, dir, "resaved.xml"));
  EXPECT_NE(resaved.find("<node id=\"jos&#x00E9;\"/>\r\n<node id=\"&#x4E2D;\"/>\r\n<node id=\"&#x4E2D;&#x00E9;\"/>"),
            std::string::npos);
}

// Property names holding characters XML cannot hold are written with U+FFFD
// in their place, which sorts after most text: the loaded network lists them
// elsewhere, and two that differ only there become one. A save of that
// network is the fixed point, not the first save.
TEST(DynetmlReader, NamesXmlCannotHoldSettleFromTheSecondSave) {
  TempDir dir;
  CNetwork network;
  // The count of 1 creates the set with one node already in it, which is the node(0) used here.
  CAttributeList& properties = network.addNodeSet(CNodeSetKey("agent"), 1).node(0).editProperties();
  // Byte 06 sorts before "i", so "s\x06ize" comes before "size" in memory. The escape ends at "i"
  // because that is not a hex digit. The last two names differ only in a character that XML cannot
  // hold.
  for (const char* name : {"s\x06ize", "size", "a\x01", "a\x02"}) addProperty(properties, name, CData("1"));
  ASSERT_EQ(properties.size(), 4u);
  const std::string first = readFile(saved(network, dir, "first.xml"));
  // Names are replaced while writing, after the list was sorted, so the first file still has the
  // order of the original names.
  EXPECT_LT(first.find("s&#xFFFD;ize"), first.find("\"size\""));

  network = CNetwork();
  CDynetmlSaxReader(network).parseFile(dir.file("first.xml"));
  const std::string replaced = "\xEF\xBF\xBD";
  // Four properties become three: both "a" names now end in U+FFFD and merge. U+FFFD starts with
  // byte EF, which is above "i", so the replaced "size" name moves behind "size".
  EXPECT_EQ(propertiesOf(network.nodeSets.at(0).node(0).properties()),
            ":a" + replaced + "=1/4 :size=1/4 :s" + replaced + "ize=1/4 ");
  const std::string second = readFile(saved(network, dir, "second.xml"));
  // The second file has one property fewer and the other order. Loading it changes neither, so the
  // third save has to equal it.
  EXPECT_NE(second, first);
  network = CNetwork();
  CDynetmlSaxReader(network).parseFile(dir.file("second.xml"));
  EXPECT_EQ(readFile(saved(network, dir, "third.xml")), second);
}

// Records what a save followed by a load loses, so that a change here is noticed: the names of
// node sets, also in graph descriptors, and the type of a property's value. The number 2.5 comes
// back as the text "2.5".
TEST(DynetmlReader, WhatIsNotRestored) {
  CNetwork original;
  original.addNodeSet(CNodeSetKey("agent", "people"), 2);
  original.addGraph(CGraphDescriptor(CNodeSetKey("agent", "people"), CNodeSetKey("agent", "people"), "g"), 2, 2);
  addProperty(original.nodeSets[0].node(0).editProperties(), "weight", CData(2.5));
  std::ostringstream out;
  CDynetmlWriter writer;
  writer.open(out);
  writer.write(original);
  // The text is taken from the stream only after close(), when the writer has finished the
  // document.
  writer.close();

  const CNetwork network = loaded(out.str());
  EXPECT_EQ(network.nodeSets[0].key.name, "");
  EXPECT_EQ(network.graphs[0].descriptor.source.name, "");
  EXPECT_EQ(network.graphs[0].descriptor.target.name, "");
  EXPECT_EQ(propertiesOf(network.nodeSets[0].node(0).properties()), ":weight=2.5/4 ");  // text now
}

TEST(DynetmlReader, MetaMatrixSetsIdentityAndClears) {
  CNetwork network;
  // Content from before the load, which the start of the MetaMatrix has to remove.
  network.addNodeSet(CNodeSetKey("old"), 2);
  load(network,
       "<MetaMatrix timePeriod=\"2005\"><properties><property name=\"p\" value=\"1\"/></properties></MetaMatrix>");
  // Without an "id" the time period serves as the id as well.
  EXPECT_EQ(network.id, "2005");
  EXPECT_EQ(network.timePeriod, "2005");
  EXPECT_TRUE(network.nodeSets.empty());
  // Clearing happens at the start tag, before the element's content is read, so this property
  // stays.
  EXPECT_EQ(propertiesOf(network.properties), ":p=1/4 ");

  // Of several MetaMatrix elements only the last one's content remains.
  load(network,
       "<MetaMatrix id=\"x\"><nodes><nodeset type=\"a\"><node id=\"1\"/></nodeset></nodes></MetaMatrix>"
       "<MetaMatrix id=\"y\"><nodes><nodeset type=\"b\"/></nodes></MetaMatrix>");
  EXPECT_EQ(network.id, "y");
  // The "2005" of the first load must not linger: a MetaMatrix without "timePeriod" sets it to
  // empty.
  EXPECT_EQ(network.timePeriod, "");
  ASSERT_EQ(network.nodeSets.size(), 1u);
  EXPECT_EQ(network.nodeSets[0].key.type, "b");
}

// A repeated id updates the node it names and adds no second one: the later title replaces the
// first, and the properties of both elements add up.
TEST(DynetmlReader, NodesAndNodeSets) {
  const CNetwork network = loaded(
      metaMatrix("<nodes><nodeset type=\"Agent\" name=\"ignored\">"
                 "<node id=\"a\" title=\"first\"><properties><property name=\"p\" value=\"1\"/></properties></node>"
                 "<node id=\"b\"/>"
                 "<node id=\"a\" title=\"second\"><properties><property name=\"q\" category=\"c\" "
                 "value=\"2\"/></properties></node>"
                 "<node id=\"b\" title=\"\"/></nodeset><nodeset/></nodes>"));
  ASSERT_EQ(network.nodeSets.size(), 2u);
  EXPECT_EQ(network.nodeSets[0].key.type, "Agent");
  EXPECT_EQ(network.nodeSets[0].key.name, "");
  EXPECT_EQ(idsOf(network.nodeSets[0]), "a(second) b ");
  EXPECT_EQ(propertiesOf(network.nodeSets[0].node(0).properties()), ":p=1/4 c:q=2/4 ");
  // A nodeset without "type" is accepted and gets the empty type, which then counts as a key like
  // others; a second such set is refused as a duplicate in the Messages test.
  EXPECT_EQ(network.nodeSets[1].key.type, "");
}

// In graph "d" a missing "value" gives 1, "abc" gives 0, and "2.5x" gives its leading 2.5. Of the
// two edges from c to b the later one, 7, replaces the 1. 1e39 is past the largest float and
// becomes that float.
TEST(DynetmlReader, EdgesAndDirection) {
  const CNetwork network =
      loaded(metaMatrix(std::string(kAgents) +
                        "<networks>"
                        "<graph sourceType=\"agent\" targetType=\"agent\" id=\"d\">"
                        "<edge source=\"a\" target=\"b\"/>"
                        "<edge source=\"b\" target=\"c\" value=\"0\"/>"
                        "<edge source=\"b\" target=\"a\" value=\"abc\"/>"
                        "<edge source=\"c\" target=\"a\" value=\"2.5x\"/>"
                        "<edge source=\"c\" target=\"b\" value=\"1\"/><edge source=\"c\" target=\"b\" value=\"7\"/>"
                        "<edge source=\"a\" target=\"c\" value=\"1e39\"/>"
                        "</graph>"
                        "<graph sourceType=\"agent\" targetType=\"AGENT\" id=\"u\" isDirected=\"false\">"
                        "<edge source=\"a\" target=\"b\" value=\"3\"/></graph>"
                        "<graph sourceType=\"agent\" targetType=\"agent\" id=\"No\" isDirected=\"No\">"
                        "<edge source=\"a\" target=\"b\"/></graph>"
                        "<graph sourceType=\"agent\" targetType=\"agent\" id=\"no\" isDirected=\"no\"/>"
                        "<graph sourceType=\"agent\" targetType=\"task\" isDirected=\"false\">"
                        "<edge source=\"b\" target=\"t\"/></graph>"
                        "<graph sourceType=\"task\" targetType=\"agent\" id=\"x\" name=\"named\"/>"
                        "</networks>"));
  ASSERT_EQ(network.graphs.size(), 6u);
  // An edge given is an edge, of value 0 too (a file we saved may hold one);
  // a value that is no number reads as 0.
  EXPECT_EQ(edgesOf(network.graphs[0]), "0>1=1;0>2=3.40282e+038;1>0=0;1>2=0;2>0=2.5;2>1=7;");
  EXPECT_FALSE(network.graphs[0].undirected());
  // Undirected and one-mode despite the "AGENT" spelling, so the single edge from a to b fills
  // both cells.
  EXPECT_EQ(edgesOf(network.graphs[1]), "0>1=3;1>0=3;");
  EXPECT_TRUE(network.graphs[1].undirected());
  EXPECT_EQ(edgesOf(network.graphs[2]), "0>1=1;");
  // The value of "isDirected" is matched with its case: "No" leaves the graph directed, while "no"
  // on the next graph makes it undirected.
  EXPECT_FALSE(network.graphs[2].undirected());
  EXPECT_TRUE(network.graphs[3].undirected());
  // With neither "name" nor "id", the graph takes its id from its two node sets.
  EXPECT_EQ(network.graphs[4].descriptor.id, "agent x task");
  EXPECT_TRUE(network.graphs[4].undirected());
  EXPECT_EQ(edgesOf(network.graphs[4]), "1>0=1;");      // two-mode: not mirrored
  EXPECT_EQ(network.graphs[5].descriptor.id, "named");  // "name" before "id"
  expectConsistent(network);
}

TEST(DynetmlReader, WeightsBeyondTheRangeOfAFloatSurviveASave) {
  // Read as infinities, they were saved as "inf", which loads as no edge.
  TempDir dir;
  // 1e39 fits a double but not a float; -1e400 fits neither, so it also checks that an overflow
  // while reading the number keeps its sign.
  const CNetwork network =
      loaded(metaMatrix(std::string(kAgents) + "<networks><graph sourceType=\"agent\" targetType=\"agent\">"
                                               "<edge source=\"a\" target=\"b\" value=\"1e39\"/>"
                                               "<edge source=\"b\" target=\"a\" value=\"-1e400\"/>"
                                               "</graph></networks>"));
  EXPECT_EQ(edgesOf(network.graphs[0]), "0>1=3.40282e+038;1>0=-3.40282e+038;");
  CNetwork again;
  CDynetmlSaxReader(again).parseFile(saved(network, dir, "weights.xml"));
  // The limit written as text has to load as the same weight again, without overflowing on the
  // way.
  EXPECT_EQ(edgesOf(again.graphs[0]), edgesOf(network.graphs[0]));
}

// The id "a" is index 0 among agents but 1 among tasks.
TEST(DynetmlReader, EdgeIdsAreLookedUpInTheirOwnGraphsNodeSets) {
  const CNetwork network =
      loaded(metaMatrix("<nodes><nodeset type=\"agent\"><node id=\"a\"/><node id=\"b\"/></nodeset>"
                        "<nodeset type=\"task\"><node id=\"x\"/><node id=\"a\"/></nodeset></nodes><networks>"
                        "<graph sourceType=\"agent\" targetType=\"agent\"><edge source=\"a\" target=\"b\"/></graph>"
                        "<graph sourceType=\"task\" targetType=\"agent\"><edge source=\"a\" target=\"a\"/>"
                        "<edge source=\"x\" target=\"b\"/><edge source=\"a\" target=\"b\"/></graph></networks>"));
  EXPECT_EQ(edgesOf(network.graphs[0]), "0>1=1;");
  // Rows are tasks and columns agents, so a to a is (1, 0), x to b is (0, 1) and a to b is (1, 1).
  // The last edge of the graph before also had source "a", there in row 0; the reader remembers
  // the last source and its row, and must not reuse that row for this graph.
  EXPECT_EQ(edgesOf(network.graphs[1]), "0>1=1;1>0=1;1>1=1;");
}

TEST(DynetmlReader, TwoModeUndirectedGraphLosesNoEdgeOnTheWayBack) {
  const std::string document =
      metaMatrix(std::string(kAgents) +
                 "<networks><graph sourceType=\"agent\" targetType=\"task\" isDirected=\"false\">"
                 "<edge source=\"b\" target=\"t\"/><edge source=\"c\" target=\"t\"/></graph></networks>");
  // In the loaded graph b and c are rows 1 and 2, and t is column 0.
  const CNetwork first = loaded(document);
  TempDir dir;
  CNetwork second;
  CDynetmlSaxReader(second).parseFile(saved(first, dir, "g.xml"));
  EXPECT_EQ(edgesOf(second.graphs[0]), "1>0=1;2>0=1;");  // both below the diagonal
}

// An element's place decides its owner, and content under an element that can own nothing is
// dropped without an error. An "input" goes to the measure read before it.
TEST(DynetmlReader, PropertiesAndMeasuresGoToTheirOwners) {
  const CNetwork network = loaded(
      "<MetaMatrix><properties><property name=\"np\" value=\"1\"/><property name=\"\" value=\"\"/></properties>"
      "<measures><measure name=\"nm\" value=\" 2\"><input sourceType=\"agent\" targetType=\"task\" id=\"i\" name=\"n\""
      " sourceName=\"s\"/><input sourceType=\"agent\" targetType=\"agent\"/></measure>"
      "<measure name=\"empty\" value=\"\"/></measures>" +
      std::string(kAgents) +
      "<other><x><property name=\"dropped\" value=\"1\"/><measure name=\"dropped\" value=\"1\"/></x></other>"
      "<networks><graph sourceType=\"agent\" targetType=\"task\"><properties><property name=\"gp\" value=\"g\"/>"
      "</properties><measures><measure name=\"gm\" value=\"-1.5e3\"/></measures>"
      "<unknown><nodeset type=\"inside\"/></unknown></graph></networks></MetaMatrix>");
  // An empty name and an empty value are accepted as long as the attributes are there; leaving out
  // either one is an error in the Messages test.
  EXPECT_EQ(propertiesOf(network.properties), ":=/4 :np=1/4 ");
  ASSERT_EQ(network.measures.size(), 2u);
  EXPECT_EQ(network.measures[0].name, "empty");
  // An empty value reads as 0, unlike one of blanks only, which is refused. Measures are expected
  // sorted by name, so "empty" comes before "nm".
  EXPECT_EQ(network.measures[0].value.valueText(0), "0");
  const CAttributeMeasure& measure = network.measures[1];
  // Leading blanks before the number are skipped; trailing ones are refused.
  EXPECT_EQ(measure.value.valueText(0), "2");
  ASSERT_EQ(measure.inputs.size(), 2u);
  // Inputs are ordered by descriptor, so the one read second comes first. In the other, "name" is
  // preferred to "id", as it is for graphs: "n" appears and "i" does not.
  EXPECT_EQ(measure.inputs.begin()->fullText(), "agent x agent");
  EXPECT_EQ(std::next(measure.inputs.begin())->fullText(), "agent : s x task : n");
  EXPECT_EQ(propertiesOf(network.graphs[0].properties), ":gp=g/4 ");
  ASSERT_EQ(network.graphs[0].measures.size(), 1u);
  EXPECT_EQ(network.graphs[0].measures[0].value.valueText(0), "-1500");
  // When the two "dropped" elements are read, task t is the last node read. They must not end up
  // on it, or on another node.
  for (const CNodeSet& set : network.nodeSets) {
    for (const CNode& node : set.nodes()) EXPECT_TRUE(node.properties().empty() && node.measures().empty());
  }
  EXPECT_NE(network.findNodeSet(CNodeSetKey("inside")), nullptr);  // known elements inside unknown ones count
}

TEST(DynetmlReader, ANodeAfterItsGraphWidensTheGraph) {
  // The second <nodes> opens no node set, so "late" joins the last one. Tasks go from 1 to 2,
  // which widens the first graph's columns and both sides of the third; the second graph has no
  // tasks and stays 3 by 3.
  const CNetwork network =
      loaded(metaMatrix(std::string(kAgents) + "<networks><graph sourceType=\"agent\" targetType=\"task\"/>"
                                               "<graph sourceType=\"agent\" targetType=\"agent\" isDirected=\"false\"/>"
                                               "<graph sourceType=\"task\" targetType=\"task\"/>"
                                               "</networks><nodes><node id=\"late\"/></nodes>"));
  // The node went to the last node set, task, whose graphs grew with it.
  const CNodeSet& tasks = *network.findNodeSet(CNodeSetKey("task"));
  EXPECT_EQ(idsOf(tasks), "t late ");
  EXPECT_EQ(network.graphs[0].columnCount(), 2);
  EXPECT_EQ(network.graphs[2].rowCount(), 2);
  EXPECT_EQ(network.graphs[2].columnCount(), 2);
  expectConsistent(network);

  // Here the node arrives inside the graph being read. The graph starts as 1 by 1 and has to grow
  // to 2 by 2 before the edge from b can be placed in row 1.
  const CNetwork agents =
      loaded(metaMatrix("<nodes><nodeset type=\"agent\"><node id=\"a\"/></nodeset></nodes><networks>"
                        "<graph sourceType=\"agent\" targetType=\"agent\" id=\"g\"><node id=\"b\" title=\"B\"/>"
                        "<edge source=\"b\" target=\"a\"/></graph></networks>"));
  EXPECT_EQ(idsOf(agents.nodeSets[0]), "a b(B) ");
  EXPECT_EQ(edgesOf(agents.graphs[0]), "1>0=1;");  // the edge finds the node added after its graph
  expectConsistent(agents);
}

// Pairs each refused document with the message and context it raises. The element quoted in a
// message lists its attributes by name, not in the order of the document, as the <graph> with a
// "sourceName" shows.
TEST(DynetmlReader, Messages) {
  const std::string agents(kAgents);
  // Leaves <networks> and <graph> open, so that what is appended is read inside the graph.
  const std::string graph = agents + "<networks><graph sourceType=\"agent\" targetType=\"agent\">";
  // `message` is what() of the exception and `context` its context lines in order, the general one
  // before the detail. Errors about end tags carry no context. In the cases with a second
  // MetaMatrix the network is cleared while a node or graph is still open, so the reader has to
  // forget the old owner and not add to it.
  struct Case {
    std::string document;
    std::string message;
    std::vector<std::string> context;
  } cases[] = {
      {metaMatrix("<nodes><nodeset type=\"agent\"/><nodeset type=\"AGENT\"/>"),
       "Could not parse the element: <nodeset type=\"AGENT\">",
       {"Found a duplicate nodeset: AGENT"}},
      {metaMatrix("<nodes><nodeset/><nodeset/>"),
       "Could not parse the element: <nodeset>",
       {"Found a duplicate nodeset: "}},
      {metaMatrix("<nodes><nodeset type=\"a\"><node title=\"t\"/>"),
       "Could not parse the element: <node title=\"t\">",
       {"Node has no id."}},
      {metaMatrix("<nodes><nodeset type=\"a\"><node id=\"\"/>"),
       "Could not parse the element: <node id=\"\">",
       {"Node has no id."}},
      {metaMatrix(agents + "<networks><graph sourceType=\"agent\" targetType=\"tasks\"/>"),
       "Could not parse the element: <graph sourceType=\"agent\" targetType=\"tasks\">",
       {"Network does not contain the nodeset: tasks"}},
      {metaMatrix(agents + "<networks><graph sourceType=\"x\" sourceName=\"y\" targetType=\"agent\"/>"),
       "Could not parse the element: <graph sourceName=\"y\" sourceType=\"x\" targetType=\"agent\">",
       {"Network does not contain the nodeset: x : y"}},
      {metaMatrix(agents + "<networks><graph sourceType=\"agent\" targetType=\"task\" id=\"g\"/>"
                           "<graph sourceType=\"Agent\" targetType=\"task\" id=\"g\"/>"),
       "Could not parse the element: <graph id=\"g\" sourceType=\"Agent\" targetType=\"task\">",
       {"Could not add the graph because a graph with the same id exists: g"}},
      {metaMatrix(graph + "<edge target=\"a\"/>"),
       "Could not parse the element: <edge target=\"a\">",
       {"Could not parse an edge of graph: agent x agent : agent x agent", "Edge is missing attribute: source"}},
      {metaMatrix(graph + "<edge source=\"a\" target=\"\"/>"),
       "Could not parse the element: <edge source=\"a\" target=\"\">",
       {"Could not parse an edge of graph: agent x agent : agent x agent", "Edge is missing attribute: target"}},
      {metaMatrix(graph + "<edge source=\"t\" target=\"a\"/>"),
       "Could not parse the element: <edge source=\"t\" target=\"a\">",
       {"Could not parse an edge of graph: agent x agent : agent x agent", "Invalid source attribute for the edge: t"}},
      {metaMatrix(graph + "<edge source=\"a\" target=\"A\"/>"),
       "Could not parse the element: <edge source=\"a\" target=\"A\">",
       {"Could not parse an edge of graph: agent x agent : agent x agent", "Invalid target attribute for the edge: A"}},
      {"<MetaMatrix><properties><property value=\"1\"/>",
       "Could not parse the element: <property value=\"1\">",
       {"property is missing attribute: name"}},
      {"<MetaMatrix><properties><property name=\"p\"/>",
       "Could not parse the element: <property name=\"p\">",
       {"property is missing attribute: value"}},
      {"<MetaMatrix><measures><measure value=\"1\"/>",
       "Could not parse the element: <measure value=\"1\">",
       {"measure is missing attribute: name"}},
      {"<MetaMatrix><measures><measure name=\"m\"/>",
       "Could not parse the element: <measure name=\"m\">",
       {"measure is missing attribute: value"}},
      {"<MetaMatrix><measures><measure name=\"m\" value=\"high\"/>",
       "Could not parse the element: <measure name=\"m\" value=\"high\">",
       {"could not parse the measure value: high"}},
      {"<MetaMatrix><measures><measure name=\"m\" value=\"  \"/>",
       "Could not parse the element: <measure name=\"m\" value=\"  \">",
       {"could not parse the measure value:   "}},
      {"<MetaMatrix><measures><measure name=\"m\" value=\"2.5 \"/>",
       "Could not parse the element: <measure name=\"m\" value=\"2.5 \">",
       {"could not parse the measure value: 2.5 "}},
      {"<MetaMatrix><measures><measure name=\"m\" value=\"inf\"/>",
       "Could not parse the element: <measure name=\"m\" value=\"inf\">",
       {"could not parse the measure value: inf"}},
      {"<MetaMatrix><input sourceType=\"a\"/>",
       "Could not parse the element: <input sourceType=\"a\">",
       {"encountered an <input> element outside of a <measure> element."}},
      {"<a></a></a>", "Stack is unexpectedly empty when trying to close the element: a", {}},
      {metaMatrix("<nodes><nodeset type=\"a\"></nodes>"), "Invalid stack: closing nodes, but expected nodeset", {}},
      {"<a><b/></B>", "Invalid stack: closing B, but expected a", {}},
      // Elements whose owner does not exist yet.
      {metaMatrix("<nodes><node id=\"x\"/>"),
       "Could not parse the element: <node id=\"x\">",
       {"Found the element <node> before any <nodeset> element."}},
      {metaMatrix(agents + "<edge source=\"a\" target=\"b\"/>"),
       "Could not parse the element: <edge source=\"a\" target=\"b\">",
       {"Found the element <edge> before any <graph> element."}},
      {metaMatrix(agents + "<networks><graph sourceType=\"agent\" targetType=\"agent\"/>"
                           "</networks></MetaMatrix><MetaMatrix><edge source=\"a\" target=\"b\"/>"),
       "Could not parse the element: <edge source=\"a\" target=\"b\">",
       {"Found the element <edge> before any <graph> element."}},
      {"<MetaMatrix><nodes><nodeset type=\"a\"><node id=\"x\"><MetaMatrix/><properties><property name=\"p\" "
       "value=\"v\"/>",
       "Could not parse the element: <property name=\"p\" value=\"v\">",
       {"Found the element <property> before any <node> element."}},
      {metaMatrix(graph + "<MetaMatrix/><measures><measure name=\"m\" value=\"1\"/>"),
       "Could not parse the element: <measure name=\"m\" value=\"1\">",
       {"Found the element <measure> before any <graph> element."}},
      {"<MetaMatrix><measures><measure name=\"kept\" value=\"1\"/></measures><x><y><measure name=\"m\" value=\"1\">"
       "<input sourceType=\"a\" targetType=\"b\"/>",
       "Could not parse the element: <input sourceType=\"a\" targetType=\"b\">",
       {"Found the element <input> in a <measure> element that belongs to no node, graph or network."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    CNetwork network;
    try {
      load(network, c.document);
      // Reached only when the document was accepted. It records a failure without throwing, so the
      // checks below and the remaining cases still run.
      ADD_FAILURE() << "nothing was raised";
    } catch (const nsp_exception& failure) {
      EXPECT_EQ(std::string(failure.what()), c.message);
      EXPECT_EQ(std::vector<std::string>(failure.context().begin(), failure.context().end()), c.context);
    }
    // Runs after the exception, on whatever had been added by then: a refused element must not
    // leave a graph that differs in size from its node sets.
    expectConsistent(network);
    // Matters for the last case: the input follows a measure that was dropped, and must not be
    // given to "kept", the measure stored before it.
    for (const CAttributeMeasure& measure : network.measures) EXPECT_TRUE(measure.inputs.empty());
  }
}

TEST(DynetmlReader, FilesThatCannotBeRead) {
  TempDir dir;
  CNetwork network;
  // A missing file and, on the next line, a directory are refused with the same message.
  EXPECT_NSP(CDynetmlSaxReader(network).parseFile(dir.file("missing.xml")), "Could not open the file");
  EXPECT_NSP(CDynetmlSaxReader(network).parseFile(dir.path().string()), "Could not open the file");
  // Loads into the network that was passed to both failed reads. The title's line break is
  // expected as a single "\n".
  CDynetmlSaxReader(network).parseFile(sourcePath("xml/testdata/crlf_attributes.xml"));
  ASSERT_EQ(network.nodeSets.size(), 1u);
  EXPECT_EQ(idsOf(network.nodeSets[0]), "a(two\nlines) b ");
}

// Truncated and damaged documents end in events or a message, and never in a
// graph whose size differs from its node sets.
TEST(DynetmlReader, DamagedDocumentsLeaveAConsistentNetwork) {
  std::ostringstream out;
  CDynetmlWriter writer;
  writer.open(out);
  writer.write(richNetwork());
  writer.close();
  const std::string document = out.str();
  // The fixed seed gives the same 600 documents on each run, so the round number in a failure's
  // trace is enough to find its document. Adding or reordering calls to `random` changes the
  // documents that follow.
  std::minstd_rand random(3);
  for (int round = 0; round < 600; ++round) {
    // The length runs from 0 to one less than the whole, so the intact document is not among them,
    // but an empty one can be.
    std::string damaged = document.substr(0, random() % document.size());
    // Makes up to three replacements. The check for an empty string keeps the modulo below from
    // dividing by zero.
    for (int i = 0, flips = static_cast<int>(random() % 4); i < flips && !damaged.empty(); ++i) {
      // The literal holds 8 characters, the last being byte FF, so the index never reaches its
      // terminating zero. Most of them are markup, which tends to break tags and attributes; FF
      // does not occur in valid UTF-8.
      damaged[random() % damaged.size()] = "<>/\"= x\xFF"[random() % 8];
    }
    SCOPED_TRACE(round);
    CNetwork network;
    // Either outcome is accepted, a full parse or an nsp_exception; an exception of another type
    // escapes and fails the test.
    try {
      load(network, damaged);
    } catch (const nsp_exception&) {}
    expectConsistent(network);
  }
}
