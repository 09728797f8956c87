/*
 * Checks the edge table writer and reader against each other and against fixed text. Small
 * networks are built in memory, written as an edge table and a node table in each dialect, and
 * compared either with literal expected tables or, after reading them back, with the network they
 * came from. Networks are compared as text, structure through networkText and node properties
 * through propertiesOf. Further tests feed the reader tables laid out by other tools, check the
 * message for bad input, and go through real files in a temporary directory.
 */
#include <sstream>

#include "base/test_support.h"
#include "formats/edge_table_reader.h"
#include "formats/edge_table_writer.h"
#include "model/network_text_test_support.h"
#include "xml/graphml_test_support.h"

using namespace tabulink_testing;

namespace {

// The outcome of one write: both tables, and the writer's tally of what they could not hold. An
// empty `leftBehind` means nothing was counted as lost.
struct CTables {
  std::string edges;
  std::string nodes;
  std::string leftBehind;
};

// The streams are read after writeEdgeTables returns, because the writer buffers its output and
// flushes both tables as its last step.
CTables written(const CNetwork& network, EdgeTableDialect dialect = EdgeTableDialect::kPlain) {
  std::ostringstream edges;
  std::ostringstream nodes;
  CLeftBehind leftBehind;
  writeEdgeTables(network, edges, nodes, dialect, leftBehind);
  return {edges.str(), nodes.str(), leftBehind.text()};
}

// Starts from an empty network, so the result holds nothing but what the tables say. Leaving out
// `nodes` reads an edge list alone.
CNetwork read(std::string_view edges, std::string_view nodes = {}) {
  CNetwork network;
  readEdgeTableText(edges, nodes, network);
  return network;
}

// Node properties as text, node by node, reals marked.
std::string propertiesOf(const CNetwork& network) {
  std::string text;
  for (const CNodeSet& set : network.nodeSets) {
    for (const CNode& node : set.nodes()) {
      text += std::string(node.id()) + ":";
      for (const CAttribute& property : node.properties()) {
        // The trailing "r" keeps a number apart from text with the same digits. Without it, a
        // value that came back from a table as the wrong kind would still compare equal.
        text += " " + property.name + "=" + property.data.valueText(0) +
                (property.data.type() == CData::kTypeReal ? "r" : "");
      }
      text += ";";
    }
  }
  return text;
}

// Two node sets that share an id, a label a spreadsheet must quote, an
// undirected graph beside a directed one, properties of both kinds.
CNetwork mixedNetwork() {
  CNetwork network;
  // addGraph also makes the node sets its descriptor names, which is why findNodeSet below can be
  // dereferenced at once. `friends` is still used after `does` is added, so adding a graph must
  // leave earlier ones at their address.
  CGraph& friends = network.addGraph(CGraphDescriptor("agent", "agent", "friends"), 3, 3);
  CGraph& does = network.addGraph(CGraphDescriptor("agent", "task", "does"), 3, 2);
  CNodeSet& agents = *network.findNodeSet(CNodeSetKey("agent"));
  CNodeSet& tasks = *network.findNodeSet(CNodeSetKey("task"));
  agents.setNodeId(0, "ann");
  // Holds both the delimiter and quotes, so its field has to be quoted as a whole and its inner
  // quotes doubled.
  agents.setNodeId(1, "b, \"c\"");
  agents.setNodeId(2, "x");
  // The same id as the third agent. The tables have one id column for both node sets, so these two
  // nodes are written as agent:x and task:x, while ids that are unique stay bare.
  tasks.setNodeId(0, "x");
  tasks.setNodeId(1, "t\xC3\xA4 1");
  addProperty(agents.node(0).editProperties(), "age", CData(30.5));
  addProperty(agents.node(0).editProperties(), "city", CData("K\xC3\xB6ln"));
  // Shares its name with the node table's own type column, so its header has to become _type for
  // the two to stay apart.
  addProperty(tasks.node(1).editProperties(), "type", CData("hard"));
  friends.setUndirected(true);
  // An undirected edge is stored in both directions with the same weight, yet it must give one
  // row. The loop on node 2 is a single entry and gives one row as well.
  friends.setEdge(0, 1, CGraph::Edge(2.5f));
  friends.setEdge(1, 0, CGraph::Edge(2.5f));
  friends.setEdge(2, 2, CGraph::Edge(1.0f));
  does.setEdge(0, 0, CGraph::Edge(1.0f));
  // 0.1 has no exact float value; the expected text 0.1 shows that weights are written with the
  // fewest digits that give the same float back.
  does.setEdge(1, 1, CGraph::Edge(0.1f));
  return network;
}

// One node set, one directed graph.
CNetwork plainNetwork() {
  CNetwork network;
  CGraph& graph = network.addGraph(CGraphDescriptor("agent", "agent", "knows"), 2, 2);
  network.nodeSets[0].setNodeId(0, "a");
  network.nodeSets[0].setNodeId(1, "b");
  // Set on the second node alone, so the first node's row must show an empty cell under score.
  // With unique ids and no undirected graph, the plain tables of this network need neither a label
  // nor a directed column.
  addProperty(network.nodeSets[0].node(1).editProperties(), "score", CData(2.0));
  graph.setEdge(0, 1, CGraph::Edge(3.0f));
  return network;
}

}  // namespace

TEST(EdgeTableWriter, WritesQualifiedIdsQuotedLabelsAndDirectionsWhereGraphsMix) {
  const CTables tables = written(mixedNetwork());
  // The label column is there because the two x nodes were renamed: their id cell says agent:x or
  // task:x and their label cell still says x. Each row has a cell for age, city and _type even
  // when empty, so ann's row ends in a comma and the row of b in three.
  EXPECT_EQ(tables.nodes,
            "id,type,label,age,city,_type\r\n"
            "ann,agent,ann,30.5,K\xC3\xB6ln,\r\n"
            "\"b, \"\"c\"\"\",agent,\"b, \"\"c\"\"\",,,\r\n"
            "agent:x,agent,x,,,\r\n"
            "task:x,task,x,,,\r\n"
            "t\xC3\xA4 1,task,t\xC3\xA4 1,,,hard\r\n");
  // Four rows for five stored entries: the entry from b back to ann is left out as the mirror of
  // the first row. One undirected graph is enough to add the directed column to the rows of both
  // graphs.
  EXPECT_EQ(tables.edges,
            "source,target,weight,graph,directed\r\n"
            "ann,\"b, \"\"c\"\"\",2.5,friends,false\r\n"
            "agent:x,agent:x,1,friends,false\r\n"
            "ann,task:x,1,does,true\r\n"
            "\"b, \"\"c\"\"\",t\xC3\xA4 1,0.1,does,true\r\n");
  EXPECT_EQ(tables.leftBehind, "");
}

TEST(EdgeTableWriter, WritesEachDialectsHeadersAsItsImporterWantsThem) {
  struct Case {
    EdgeTableDialect dialect;
    const char* nodes;  // the header and the first row
    const char* edges;
  };
  // With a single node set Neo4j's headers carry its type as id space, "(agent)". Gephi has its
  // Label and Type columns even here, where the labels repeat the ids and the graph is directed.
  const Case oneSet[] = {
      {EdgeTableDialect::kPlain, "id,type,score\r\na,agent,\r\n", "source,target,weight,graph\r\na,b,3,knows\r\n"},
      {EdgeTableDialect::kGephi, "Id,Label,Type,score\r\na,a,agent,\r\n",
       "Source,Target,Type,Weight,Kind\r\na,b,Directed,3,knows\r\n"},
      {EdgeTableDialect::kNeo4j, "id:ID(agent),:LABEL,score:float\r\na,agent,\r\n",
       ":START_ID(agent),:END_ID(agent),:TYPE,weight:float\r\na,b,knows,3\r\n"},
      {EdgeTableDialect::kGraphframes, "id,type,score\r\na,agent,\r\n", "src,dst,weight,graph\r\na,b,3,knows\r\n"},
  };
  for (const Case& c : oneSet) {
    SCOPED_TRACE(static_cast<int>(c.dialect));
    const CTables tables = written(plainNetwork(), c.dialect);
    // Compares just as many characters as the expected text has, since `nodes` stops after the
    // first row; the edge table is short enough to be compared whole.
    EXPECT_EQ(tables.nodes.substr(0, std::string_view(c.nodes).size()), c.nodes);
    EXPECT_EQ(tables.edges, c.edges);
  }
  // With two node sets the id space disappears from Neo4j's headers, because one edge column then
  // holds nodes of different types. Both expected texts are beginnings here, so both comparisons
  // below cut the table to their length.
  const Case mixed[] = {
      {EdgeTableDialect::kGephi, "Id,Label,Type,age,city,_type\r\nann,ann,agent,30.5,K\xC3\xB6ln,\r\n",
       "Source,Target,Type,Weight,Kind\r\nann,\"b, \"\"c\"\"\",Undirected,2.5,friends\r\n"},
      {EdgeTableDialect::kNeo4j, "id:ID,:LABEL,label,age:float,city,_type\r\nann,agent,ann,30.5,K\xC3\xB6ln,\r\n",
       ":START_ID,:END_ID,:TYPE,weight:float,directed:boolean\r\nann,\"b, \"\"c\"\"\",friends,2.5,false\r\n"},
      {EdgeTableDialect::kGraphframes, "id,type,label,age,city,_type\r\n",
       "src,dst,weight,graph,directed\r\nann,\"b, \"\"c\"\"\",2.5,friends,false\r\n"},
  };
  for (const Case& c : mixed) {
    SCOPED_TRACE(static_cast<int>(c.dialect));
    const CTables tables = written(mixedNetwork(), c.dialect);
    EXPECT_EQ(tables.nodes.substr(0, std::string_view(c.nodes).size()), c.nodes);
    EXPECT_EQ(tables.edges.substr(0, std::string_view(c.edges).size()), c.edges);
  }
}

TEST(EdgeTableWriter, CountsWhatTheTablesLeaveBehind) {
  CNetwork network = graphmlSampleNetwork();
  // Has a size but no edges. Edge rows are the one place a graph is named, so this graph leaves no
  // trace in the tables and has to be counted.
  network.addGraph(CGraphDescriptor("agent", "agent", "empty"), 3, 3);
  addProperty(network.nodeSets[0].node(1).editProperties(), "age", CData(31.0));
  addProperty(network.nodeSets[0].node(2).editProperties(), "code", CData("007"));
  addProperty(network.nodeSets[0].node(2).editProperties(), "zip", CData("12"));
  // Of the three properties added above, exactly one counts as a repeat and one as text that reads
  // as a number. The tallies appear in the order the writer adds them: first those taken over the
  // whole network, then those met while node rows are written.
  EXPECT_EQ(written(network).leftBehind,
            "1 node title, 1 network id, 1 network property, 1 time period, 1 graph without edges, "
            "1 repeated node property, 1 text value that reads as a number");
}

TEST(EdgeTableReader, ReadsWhatEachDialectWritesAsTheSameNetwork) {
  CNetwork sample = graphmlSampleNetwork();
  // The tables have no place for a network id, a time period, network properties or a node title.
  // They are cleared so that the sample can survive the round trip whole; otherwise the check for
  // an empty tally below would fail.
  sample.id.clear();
  sample.timePeriod.clear();
  sample.properties.clear();
  sample.nodeSets[0].node(0).setTitle("");
  for (const CNetwork& network : {mixedNetwork(), plainNetwork(), sample}) {
    for (const EdgeTableDialect dialect : {EdgeTableDialect::kPlain, EdgeTableDialect::kGephi, EdgeTableDialect::kNeo4j,
                                           EdgeTableDialect::kGraphframes}) {
      SCOPED_TRACE(networkText(network) + " in dialect " + std::to_string(static_cast<int>(dialect)));
      const CTables tables = written(network, dialect);
      EXPECT_EQ(tables.leftBehind, "");
      const CNetwork back = read(tables.edges, tables.nodes);
      // Structure and properties are compared separately, so a failure shows which of the two was
      // lost in which dialect.
      EXPECT_EQ(networkText(back), networkText(network));
      EXPECT_EQ(propertiesOf(back), propertiesOf(network));
    }
  }
}

TEST(EdgeTableReader, ReadsTheTablesOfOtherTools) {
  struct Case {
    const char* name;
    std::string_view edges;
    std::string_view nodes;
    std::string expected;
  };
  // In the first case nodes are numbered as the rows name them, b=0, a=1, c=2, so the row b,a
  // becomes (0,1) and a,c becomes (1,2). In the second, edges refer to n1 and n2 while the network
  // shows labels; n2 has an empty label and keeps its id, and the one undirected row fills both
  // (0,1) and (1,0) with 2.
  const Case cases[] = {
      {"an edge list alone: its nodes made in order, weight 1 without one, LF line ends", "source,target\nb,a\na,c\n",
       "", "set agent: b a c\ngraph agent x agent : agent x agent directed 3x3: (0,1)=1 (1,2)=1\n"},
      {"a spreadsheet's Gephi tables: display labels, undirected rows, an Id column of edges passed over",
       "Source,Target,Type,Id,Weight\r\nn1,n2,Undirected,0,2\r\n", "Id,Label\r\nn1,Ann\r\nn2,\r\n",
       "set agent: Ann n2\ngraph agent x agent : agent x agent undirected 2x2: (0,1)=2 (1,0)=2\n"},
      {"a Neo4j export with typed columns and its id space",
       ":START_ID(person),:END_ID(person),:TYPE,weight:double\nu1,u2,KNOWS,0.5\n",
       "personId:ID(person),name,:LABEL\nu1,Ann,person\nu2,Bob,person\n",
       "set person: u1 u2\ngraph person x person : KNOWS directed 2x2: (0,1)=0.5\n"},
      {"quoted fields over lines and blanks kept", "src,dst,graph\n\" a\",\"b\nc\",\"g, 1\"\n", "",
       "set agent:  a b\nc\ngraph agent x agent : g, 1 directed 2x2: (0,1)=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(networkText(read(c.edges, c.nodes)), c.expected);
  }
  CNetwork network;
  // Id and Label belong to the node table's layout, not the edge table's, so in an edge table both
  // are passed over and the count is 2.
  EXPECT_EQ(readEdgeTableText("Source,Target,Id,Label\na,b,1,x\n", "", network), 2);
}

TEST(EdgeTableReader, RefusesBadInputAndLeavesTheNetworkAsItWas) {
  struct Case {
    std::string_view edges;
    std::string_view nodes;
    const char* message;
  };
  const Case cases[] = {
      {"from,to\na,b\n", "", "Invalid edge table at line 1: no source column (source, Source, src or :START_ID)"},
      {"source,to\na,b\n", "", "Invalid edge table at line 1: no target column (target, Target, dst or :END_ID)"},
      {"source,target\na,b\n", "name\nx\n", "Invalid node table at line 1: no id column (id, Id or :ID)"},
      {"source,target\n", "id,type\na,agent\nb,task\na,agent\n",
       "Invalid node table at line 4: the id a is given twice"},
      {"source,target\n", "id,type\na,agent\na,task\n", "Invalid node table at line 3: the id a is given twice"},
      {"source,target\n", "id,type,label\nq,agent,a\nq,agent,b\n",
       "Invalid node table at line 3: the id q is given twice"},
      {"source,target\na,zed\n", "id\na\n",
       "Invalid edge table at line 2: the target zed is no node of the node table"},
      {"source,target,weight\na,b,1\na,b,heavy\n", "", "Invalid edge table at line 3: the weight heavy is no number"},
      {"source,target,directed\na,b,maybe\n", "",
       "Invalid edge table at line 2: the direction maybe is neither true nor false"},
      {"source,target\na,b,c\n", "", "Invalid edge table at line 2: 3 fields where the header names 2"},
      {"source,target\n", "id:ID,n:int\na,many\n", "Invalid node table at line 2: the n many is no number"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so a case that did change the network could not affect the next
    // one.
    CNetwork network = plainNetwork();
    EXPECT_NSP(readEdgeTableText(c.edges, c.nodes, network), c.message);
    EXPECT_EQ(networkText(network), networkText(plainNetwork()));
  }
}

TEST(EdgeTableFiles, FindTheNodeTableBesideTheEdgeTable) {
  TempDir dir;
  const std::string edges = dir.file("net.csv");
  CLeftBehind leftBehind;
  writeEdgeTableFiles(mixedNetwork(), edges, "", EdgeTableDialect::kPlain, leftBehind);
  EXPECT_EQ(edgeTableNodesPath(edges), dir.file("net-nodes.csv"));
  // The dot belongs to the directory, not to an extension, so the suffix goes at the very end of
  // the path.
  EXPECT_EQ(edgeTableNodesPath("a.b/net"), "a.b/net-nodes");
  CNetwork back;
  readEdgeTableFiles(edges, "", back);
  EXPECT_EQ(networkText(back), networkText(mixedNetwork()));
  // Overwrites net.csv, while net-nodes.csv of the first network still lies beside it. The read
  // below therefore has to use the path it is given, as the older node table lacks a and b. It
  // also reuses `back`, so the old content must be replaced and not added to.
  writeEdgeTableFiles(plainNetwork(), edges, dir.file("people.csv"), EdgeTableDialect::kPlain, leftBehind);
  readEdgeTableFiles(edges, dir.file("people.csv"), back);
  EXPECT_EQ(networkText(back), networkText(plainNetwork()));
}
