/*
 * Runs Add Graph through the dialog on tables written for the purpose and compares what it leaves
 * behind: nodes, edges, row counts, the log, message boxes and the report of rows passed over. A
 * test loads a table, runs the command with the window's settings through addGraph or with further
 * options through addGraphWith, then reads the network as text through idsOf and edgesOf. The
 * network lasts from one command to the next, so later expectations in a test build on its earlier
 * tables, while the log, the counts and the report are those of the last command. Boxes pile up
 * until clearBoxes, which has to come before a run whose boxes are compared alone.
 */
#include "app/dialog_test_support.h"

#include <algorithm>
#include <optional>

#include "base/text.h"

using namespace tabulink_testing;

namespace {

class AddGraphTest : public DialogTest {
protected:
  // "row,column=value" for each edge of the graph, in row order.
  static std::string edgesOf(const CGraph& graph) {
    // Rows and columns are positions in the node sets, which follow the order nodes were created
    // in, so an expected text can only be read beside the ids idsOf gives. An undirected pair
    // shows twice, once from each end.
    std::string out;
    for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
      for (const auto& entry : graph.row(row)) {
        out += std::to_string(row) + "," + std::to_string(entry.column) + "=" + realToText(entry.edge().value) + " ";
      }
    }
    return out;
  }
  // Ids come in the order of the set, not sorted, each followed by a space, the last one too.
  static std::string idsOf(const CNodeSet& set) {
    std::string out;
    for (const CNode& node : set.nodes()) (out += node.id()) += " ";
    return out;
  }
  const CNetwork& network() const { return dialog_.network(); }

  // addGraph, with the options the window does not offer.
  void addGraphWith(const CAddGraphOptions& options, int source, int target, const char* sourceType = "agent",
                    const char* targetType = "agent") {
    // The columns and node sets are chosen in the window because the options do not carry them.
    // The name is emptied so that one left from an earlier command cannot pick the graph; a test
    // that needs a name calls dialog_.addGraph itself.
    window_->choose(kIdSourceColumn, source);
    window_->choose(kIdTargetColumn, target);
    EXPECT_TRUE(window_->chooseText(kIdSourceNodeSet, sourceType));
    EXPECT_TRUE(window_->chooseText(kIdTargetNodeSet, targetType));
    window_->setControlText(kIdGraphName, "");
    dialog_.addGraph(options);
  }
  // A column of -1 stands for no weight column: each row then weighs 1 and none is passed over for
  // its weight.
  static CAddGraphOptions weighted(int column, DuplicatePolicy duplicates, bool undirected = false) {
    CAddGraphOptions options;
    options.weightColumn = column;
    options.duplicates = duplicates;
    options.undirected = undirected;
    return options;
  }
};

// Pairs named again, reversed, with weights that are not numbers and one
// beyond a float's range.
constexpr std::string_view kWeightedTable =
    "s,t,w\r\na,b,2\r\na,b,3\r\nb,a,5\r\na,b,x\r\na,c,1e400\r\na,b,-1\r\nc,a,\r\n";

}  // namespace

TEST_F(AddGraphTest, RowsBecomeEdgesAndTheLogSaysSo) {
  const std::string path = loadTable("Person,Manager\r\nAlice,Carol\r\nbob,carol\r\nalice,carol\r\ncarol,carol\r\n");
  addGraph(0, 1);
  EXPECT_TRUE(toolkit_.boxes().empty());
  ASSERT_EQ(network().graphs.size(), 1u);
  const CGraph& graph = network().graphs[0];
  EXPECT_EQ(graph.descriptor.fullText(), "agent x agent : agent x agent");
  EXPECT_FALSE(graph.undirected());
  ASSERT_EQ(network().nodeSets.size(), 1u);
  // Names are matched whatever their case and kept in small letters: the first row makes alice and
  // carol, the second only bob, which is therefore node 2 although it sorts before carol.
  EXPECT_EQ(idsOf(network().nodeSets[0]), "alice carol bob ");
  EXPECT_EQ(graph.rowCount(), 3);
  EXPECT_EQ(graph.columnCount(), 3);
  // Four rows leave three edges, since the third names alice and carol again. The log below still
  // has a line for each of the four.
  EXPECT_EQ(edgesOf(graph), "0,1=1 1,1=1 2,1=1 ");

  EXPECT_EQ(graphLog(), "------------------------------------" + path +
                            "-----------------------------------\r\n"
                            "graph id: agent x agent : agent x agent\r\n"
                            "Created a new agent node with id = alice\r\n"
                            "Created a new agent node with id = carol\r\n"
                            "created edge (alice , carol)\r\n"
                            "Created a new agent node with id = bob\r\n"
                            "created edge (bob , carol)\r\n"
                            "created edge (alice , carol)\r\n"
                            "created edge (carol , carol)\r\n");
  EXPECT_EQ(entries(kIdGraphs), Texts{"agent x agent : agent x agent"});
  // The window lists the nodes sorted, unlike the node set, which keeps the order of creation.
  EXPECT_EQ(entries(kIdNodes), (Texts{"agent:alice", "agent:bob", "agent:carol"}));

  const CRowPassCounts& counts = dialog_.lastRowPass();
  EXPECT_EQ(counts.rowsRead, 4);
  EXPECT_EQ(counts.rowsUsed, 4);
  EXPECT_EQ(counts.nodesCreated, 3);
}

TEST_F(AddGraphTest, TwoModeGraphsAndTheGraphThatIsFound) {
  loadTable("person,skill\r\nalice,welding\r\nbob,painting\r\n");
  addGraph(0, 1, "agent", "knowledge");
  ASSERT_EQ(network().graphs.size(), 1u);
  EXPECT_EQ(network().graphs[0].descriptor.id, "agent x knowledge");
  EXPECT_EQ(network().graphs[0].rowCount(), 2);
  EXPECT_EQ(network().graphs[0].columnCount(), 2);

  // No name: the first graph between the two classes takes the edges, whatever its id.
  loadTable("person,skill\r\ncarol,welding\r\n", "more.csv");
  addGraph(0, 1, "agent", "knowledge");
  ASSERT_EQ(network().graphs.size(), 1u);
  // carol joins the agents as row 2, while welding is found again as column 0; the two edges of
  // the first table stay.
  EXPECT_EQ(edgesOf(network().graphs[0]), "0,0=1 1,1=1 2,0=1 ");

  // A name: only a graph with exactly that id is reused.
  addGraph(0, 1, "agent", "knowledge", "Skills");
  // Ids differ by case, unlike node names: "skills" makes a graph of its own, and the second
  // "Skills" finds the one made before it, so three commands add two graphs.
  addGraph(0, 1, "agent", "knowledge", "skills");
  addGraph(0, 1, "agent", "knowledge", "Skills");
  ASSERT_EQ(network().graphs.size(), 3u);
  EXPECT_EQ(network().graphs[1].descriptor.id, "Skills");
  EXPECT_EQ(network().graphs[2].descriptor.id, "skills");
  // Every graph of a set grows with it.
  for (const CGraph& graph : network().graphs) {
    // The table loaded last names carol alone, yet the named graphs have three rows too: a graph's
    // size comes from its node sets, here alice, bob and carol by welding and painting, not from
    // the rows read into it.
    EXPECT_EQ(graph.rowCount(), 3);
    EXPECT_EQ(graph.columnCount(), 2);
  }
}

TEST_F(AddGraphTest, CreateNodesOffPassesOverRowsWithMissingNodes) {
  loadTable("a,b\r\nalice,bob\r\n");
  addGraph(0, 1);
  // The first table has made alice and bob; from here on a name that is not one of them makes its
  // row passed over.
  setCreateNodes(false);
  loadTable("a,b\r\nalice,bob\r\ncarol,bob\r\nbob,dana\r\n,bob\r\nbob,\r\nbob,alice\r\n", "second.csv");
  addGraph(0, 1);
  EXPECT_EQ(idsOf(network().nodeSets[0]), "alice bob ");
  EXPECT_EQ(edgesOf(network().graphs[0]), "0,1=1 1,0=1 ");
  // The first command logged two created nodes, so their absence also shows that each command
  // starts its log anew.
  EXPECT_EQ(graphLog().find("Created"), std::string::npos);
  const CRowPassCounts& counts = dialog_.lastRowPass();
  // The six rows split without overlap: two used (alice to bob, bob to alice), two naming carol or
  // dana, and two with an empty cell.
  EXPECT_EQ(counts.rowsRead, 6);
  EXPECT_EQ(counts.rowsUsed, 2);
  EXPECT_EQ(counts.rowsWithMissingNode, 2);
  EXPECT_EQ(counts.rowsWithEmptyCell, 2);
  EXPECT_EQ(counts.nodesCreated, 0);
}

TEST_F(AddGraphTest, EmptyCellsMakeNoEdgeButANamedNodeIsStillCreated) {
  loadTable("a,b,c\r\nalice,,x\r\n,bob\r\nbob,bob\r\nbob,bob\r\n,,\r\n");
  addGraph(0, 1);
  // alice comes from a row without a target and bob from one without a source: the cell that is
  // filled makes its node even though the row makes no edge.
  EXPECT_EQ(idsOf(network().nodeSets[0]), "alice bob ");
  EXPECT_EQ(edgesOf(network().graphs[0]), "1,1=1 ");  // the loop, set twice, stays one edge
  const std::string log = graphLog();
  EXPECT_NE(log.find("\r\nCreated a new agent node with id = alice\r\nCreated a new agent node with id = bob\r\n"
                     "created edge (bob , bob)\r\ncreated edge (bob , bob)\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(dialog_.lastRowPass().rowsWithEmptyCell, 2);  // a line of commas alone is no row
}

TEST_F(AddGraphTest, WithoutATableTheGraphIsMadeAndTheFileIsMissing) {
  window_->click(kIdAddGraph);
  // The graph is found or made before the table is opened, so the failure leaves an empty graph in
  // the network and in the window's list.
  EXPECT_EQ(boxes(), Texts{"Could not open the file|Tabulink"});
  ASSERT_EQ(network().graphs.size(), 1u);
  EXPECT_EQ(network().graphs[0].descriptor.id, "agent x agent");
  EXPECT_EQ(entries(kIdGraphs), Texts{"agent x agent : agent x agent"});
  // With no table the path between the header's two runs of dashes is empty and they meet in one
  // line.
  EXPECT_EQ(graphLog(),
            "-----------------------------------------------------------------------\r\n"
            "graph id: agent x agent : agent x agent\r\n");
}

TEST_F(AddGraphTest, ATableThatVanishedOrBreaksOffKeepsTheRowsBefore) {
  const std::string path = loadTable("a,b\r\nx,y\r\n");
  // The column names are known from loading, but Add Graph opens the file again by its path, so
  // removing it in between makes the command fail rather than the load.
  std::filesystem::remove(path);
  addGraph(0, 1);
  EXPECT_EQ(boxes(), Texts{"Could not open the file|Tabulink"});

  toolkit_.clearBoxes();
  loadTable("a,b\r\nalice,bob\r\ncarol,\"dana\r\nerin,frank\r\n", "broken.csv");
  addGraph(0, 1);
  // The open quotation mark runs on over erin's line to the end of the file; the message quotes
  // only the line on which it was opened.
  EXPECT_EQ(boxes(), Texts{"No closing quotation mark in the line: carol,\"dana|Tabulink"});
  // The broken line fails as a whole, before any of its cells is used.
  EXPECT_EQ(idsOf(network().nodeSets[0]), "alice bob ");
  EXPECT_EQ(edgesOf(network().graphs[0]), "0,1=1 ");
  // The graph was widened to the nodes created before the failure.
  EXPECT_EQ(network().graphs[0].rowCount(), 2);
  EXPECT_EQ(network().graphs[0].columnCount(), 2);
  EXPECT_EQ(entries(kIdNodes), (Texts{"agent:alice", "agent:bob"}));
  const std::string log = graphLog();
  EXPECT_TRUE(
      log.ends_with("graph id: agent x agent : agent x agent\r\n"
                    "Created a new agent node with id = alice\r\n"
                    "Created a new agent node with id = bob\r\n"
                    "created edge (alice , bob)\r\n"))
      << log;
}

// The log is written in blocks and the edges go into the graph in batches:
// a table that breaks off after many rows still leaves every line of those
// rows in the log, in order, and every one of their edges in the graph.
TEST_F(AddGraphTest, ALongTableThatBreaksOffKeepsEveryLogLineAndEdgeBefore) {
  // The expected log is built along with the table. Each source is new, so each row logs a node,
  // while the 50 targets are created only in the first 50 rows and found again after that.
  std::string table = "a,b\r\n";
  std::string expectedLog;
  for (int i = 0; i < 6000; ++i) {
    const std::string source = "s" + std::to_string(i);
    const std::string target = "t" + std::to_string(i % 50);
    table += source + "," + target + "\r\n";
    expectedLog += "Created a new agent node with id = " + source + "\r\n";
    if (i < 50) expectedLog += "Created a new agent node with id = " + target + "\r\n";
    expectedLog += "created edge (" + source + " , " + target + ")\r\n";
  }
  table += "carol,\"dana\r\nerin,frank\r\n";
  loadTable(table);
  addGraph(0, 1);
  EXPECT_EQ(boxes(), Texts{"No closing quotation mark in the line: carol,\"dana|Tabulink"});
  const std::string log = graphLog();
  // A row with a four-digit source logs about 70 bytes, 42 for the node and 28 for the edge, so
  // 6000 rows come to some 400,000. A table cut down below this size would no longer test what
  // happens between blocks.
  ASSERT_GT(log.size(), 200000u);  // several of the log's blocks
  EXPECT_TRUE(log.ends_with("graph id: agent x agent : agent x agent\r\n" + expectedLog));
  // No source repeats, so no two rows share an edge and the count must equal the rows.
  ASSERT_EQ(network().graphs[0].edgeCount(), 6000);
  const CNodeSet& agents = network().nodeSets[0];
  // The step of 599 takes eleven rows, from 0 to 5990, so that both early rows and some of the
  // last ten are looked up. The nodes are found by name because sources and targets share one set
  // and their positions are mixed.
  for (int i = 0; i < 6000; i += 599) {
    SCOPED_TRACE(i);
    const std::int32_t row = agents.findNode("s" + std::to_string(i));
    const std::int32_t column = agents.findNode("t" + std::to_string(i % 50));
    EXPECT_NE(network().graphs[0].findEdge(row, column), nullptr);
  }
}

TEST_F(AddGraphTest, ALogThatCannotBeWrittenIsReportedWhenTheCommandIsDone) {
  // A plain file at the place of the state folder keeps the log's folder from being made below it.
  writeFile(file("state"), "a file where the state folder should be");
  loadTable("a,b\r\nx,y\r\n");
  addGraph(0, 1);
  EXPECT_EQ(boxes(), Texts{"Could not write the file: " + file("state") + "/tabulink/add_graph_logfile.txt|Tabulink"});
  // A log that cannot be written does not stop the command: the row is used and its edge set, and
  // the failure is told by a box and by logNotWritten. A report that cannot be written does stop
  // it, before anything changes.
  EXPECT_EQ(edgesOf(network().graphs[0]), "0,1=1 ");
  EXPECT_TRUE(dialog_.lastRowPass().logNotWritten);
  EXPECT_EQ(dialog_.lastRowPass().rowsUsed, 1);
}

TEST_F(AddGraphTest, ProgressIsReportedByBytesRead) {
  std::string table = "a,b\r\n";
  // The rows come to about two megabytes, enough for several reports, while the nodes stay few:
  // 1000 sources and 777 targets, named over and over.
  for (int i = 0; i < 200000; ++i) table += "n" + std::to_string(i % 1000) + ",m" + std::to_string(i % 777) + "\r\n";
  loadTable(table);
  addGraph(0, 1, "agent", "task");
  ASSERT_EQ(toolkit_.progress().size(), 1u);
  const CHeadlessToolkit::CProgress& progress = toolkit_.progress()[0];
  EXPECT_EQ(progress.title, "Add Graph");
  EXPECT_EQ(progress.totalBytes, table.size());
  EXPECT_TRUE(progress.ended);
  // The number of reports and their exact places are left open; they must not go backwards or
  // beyond the table's size. Equal neighbours pass, and the last report may fall short of the end.
  ASSERT_GE(progress.reports.size(), 4u);
  EXPECT_TRUE(std::is_sorted(progress.reports.begin(), progress.reports.end()));
  EXPECT_LE(progress.reports.back(), table.size());
  EXPECT_EQ(dialog_.lastRowPass().rowsUsed, 200000);
}

TEST_F(AddGraphTest, WeightsAndDuplicatePoliciesMakeTheEdgesValues) {
  // The rows from a to b weigh 2, 3 and -1, so directed they give -1 as last, 2 as first, a count
  // of 3, a sum of 4 and a maximum of 3. Undirected, the 5 from b to a joins the same pair: the
  // sum becomes 9 and the maximum 5. The weight 1e400 is held to the largest float instead of
  // being refused.
  const struct {
    DuplicatePolicy policy;
    bool undirected;
    const char* edges;  // a, b and c are nodes 0, 1 and 2
  } cases[] = {
      {DuplicatePolicy::Last, false, "0,1=-1 0,2=3.40282e+038 1,0=5 "},
      {DuplicatePolicy::First, false, "0,1=2 0,2=3.40282e+038 1,0=5 "},
      {DuplicatePolicy::Count, false, "0,1=3 0,2=1 1,0=1 "},
      {DuplicatePolicy::Sum, false, "0,1=4 0,2=3.40282e+038 1,0=5 "},
      {DuplicatePolicy::Max, false, "0,1=3 0,2=3.40282e+038 1,0=5 "},
      {DuplicatePolicy::Last, true, "0,1=-1 0,2=3.40282e+038 1,0=-1 2,0=3.40282e+038 "},
      {DuplicatePolicy::Sum, true, "0,1=9 0,2=3.40282e+038 1,0=9 2,0=3.40282e+038 "},
      {DuplicatePolicy::Max, true, "0,1=5 0,2=3.40282e+038 1,0=5 2,0=3.40282e+038 "},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(each.policy)) + (each.undirected ? " undirected" : ""));
    // Clearing asks first, so the Yes must be queued before the click. The boxes are emptied
    // afterwards so that the check below sees those of Add Graph alone.
    toolkit_.queueAnswer(MessageAnswer::Yes);
    window_->click(kIdClearNetwork);
    toolkit_.clearBoxes();
    loadTable(kWeightedTable);
    addGraphWith(weighted(2, each.policy, each.undirected), 0, 1);
    EXPECT_EQ(boxes(), Texts{});
    ASSERT_EQ(network().graphs.size(), 1u);
    EXPECT_EQ(network().graphs[0].undirected(), each.undirected);
    EXPECT_EQ(edgesOf(network().graphs[0]), each.edges);
    const CRowPassCounts& counts = dialog_.lastRowPass();
    EXPECT_EQ(counts.rowsRead, 7);
    // The weights "x" and the empty one of the row from c to a are no numbers. That second row is
    // the only one from c to a, which is why the directed cases have no edge 2,0.
    EXPECT_EQ(counts.rowsUsed, 5);
    EXPECT_EQ(counts.rowsWithBadWeight, 2);
    // The log is the window's: a line per edge row, the rows as they are.
    const std::string log = graphLog();
    // The text is the same for all the policies: repeated pairs are logged row by row, whatever
    // value they end up with, and the two rows with bad weights leave no line.
    EXPECT_TRUE(
        log.ends_with("created edge (a , b)\r\ncreated edge (a , b)\r\ncreated edge (b , a)\r\n"
                      "Created a new agent node with id = c\r\ncreated edge (a , c)\r\n"
                      "created edge (a , b)\r\n"))
        << log;
    toolkit_.clearBoxes();
  }
}

TEST_F(AddGraphTest, APolicyJoinsWithTheEdgesTheGraphHeld) {
  loadTable(kWeightedTable);
  addGraph(0, 1);  // the window's Add Graph: every edge 1
  addGraphWith(weighted(2, DuplicatePolicy::Sum), 0, 1);
  // The edges held, each 1, are the first terms: 1+2+3-1 is 5 from a to b and 1+5 is 6 back. The
  // edge from c to a stays 1, its row having no weight.
  EXPECT_EQ(edgesOf(network().graphs[0]), "0,1=5 0,2=3.40282e+038 1,0=6 2,0=1 ");
  addGraphWith(weighted(-1, DuplicatePolicy::Count), 0, 1);
  // Count adds the number of rows to the value held. Without a weight column the rows with "x" and
  // the empty weight count too: 5+4 is 9, 6+1 is 7 and 1+1 is 2. One more is lost in the largest
  // float's rounding.
  EXPECT_EQ(edgesOf(network().graphs[0]), "0,1=9 0,2=3.40282e+038 1,0=7 2,0=2 ");
  addGraphWith(weighted(-1, DuplicatePolicy::First), 0, 1);
  // First keeps the value an edge already has, so a graph that holds all the pairs does not
  // change.
  EXPECT_EQ(edgesOf(network().graphs[0]), "0,1=9 0,2=3.40282e+038 1,0=7 2,0=2 ");
  addGraph(0, 1);
  // The window's own Add Graph replaces the value held by 1, whatever the policies before it made
  // of it.
  EXPECT_EQ(edgesOf(network().graphs[0]), "0,1=1 0,2=1 1,0=1 2,0=1 ");
}

// A step that does not say undirected, into a graph that is, still sets
// each pair both ways, to one value joined under the step's policy.
TEST_F(AddGraphTest, AnUndirectedGraphStaysOneEdgeAPairWhateverTheStepSays) {
  // The graph holds 4 between a and b when the row from b to a with weight 1 arrives. Count and
  // sum agree only because that weight is 1: one more row and one more unit both give 5.
  const struct {
    const char* name;
    std::optional<CAddGraphOptions> options;  // none: the window's Add Graph
    const char* edges;
  } cases[] = {
      {"the window's", std::nullopt, "0,1=1 1,0=1 "},
      {"last", weighted(2, DuplicatePolicy::Last), "0,1=1 1,0=1 "},
      {"first", weighted(2, DuplicatePolicy::First), "0,1=4 1,0=4 "},
      {"count", weighted(2, DuplicatePolicy::Count), "0,1=5 1,0=5 "},
      {"sum", weighted(2, DuplicatePolicy::Sum), "0,1=5 1,0=5 "},
      {"max", weighted(2, DuplicatePolicy::Max), "0,1=4 1,0=4 "},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    toolkit_.queueAnswer(MessageAnswer::Yes);
    window_->click(kIdClearNetwork);
    toolkit_.clearBoxes();
    loadTable("s,t,w\r\na,b,4\r\n");
    addGraphWith(weighted(2, DuplicatePolicy::Last, true), 0, 1);
    // The pair is named the other way round, so a step that treated the graph as directed would
    // change 1,0 and leave 0,1 at 4.
    loadTable("s,t,w\r\nb,a,1\r\n");
    if (each.options) {
      addGraphWith(*each.options, 0, 1);
    } else {
      addGraph(0, 1);
    }
    EXPECT_EQ(boxes(), Texts{});
    ASSERT_EQ(network().graphs.size(), 1u);
    EXPECT_TRUE(network().graphs[0].undirected());
    EXPECT_EQ(edgesOf(network().graphs[0]), each.edges);
  }
}

TEST_F(AddGraphTest, AnUndirectedGraphIsANewOneWithinOneNodeSet) {
  loadTable(kWeightedTable);
  addGraph(0, 1);
  CAddGraphOptions undirected;
  undirected.undirected = true;
  undirected.passedOverPath = file("passed.csv");
  // The report already has a text, so that a refused command that opened the file for writing
  // would be seen to have emptied it.
  writeFile(undirected.passedOverPath, "earlier");
  // With no name given, the directed graph made above is the one found, and it cannot become
  // undirected. The next command fails for its two node sets instead.
  addGraphWith(undirected, 0, 1);
  addGraphWith(undirected, 0, 1, "agent", "task");
  EXPECT_EQ(boxes(), (Texts{"The graph agent x agent : agent x agent is directed; only a new graph can be made "
                            "undirected|Tabulink",
                            "An undirected graph joins the nodes of one node set, not agent x task|Tabulink"}));
  // Nothing changed: no graph, no node set, the report and the log as they were.
  EXPECT_EQ(network().graphs.size(), 1u);
  EXPECT_EQ(network().nodeSets.size(), 1u);
  EXPECT_EQ(edgesOf(network().graphs[0]), "0,1=1 0,2=1 1,0=1 2,0=1 ");
  EXPECT_EQ(readFile(undirected.passedOverPath), "earlier");
  // This is the last line of the first command's log; neither refused command has begun a new one.
  EXPECT_TRUE(graphLog().ends_with("created edge (c , a)\r\n"));

  // A graph made undirected takes more edges undirected.
  toolkit_.clearBoxes();
  // The refused command left "task" chosen as the target, so it has to be set back. The calls
  // below go to the dialog directly, since addGraphWith would empty the name.
  EXPECT_TRUE(window_->chooseText(kIdTargetNodeSet, "agent"));
  window_->setControlText(kIdGraphName, "talks");
  dialog_.addGraph(undirected);
  // The second command finds "talks" by its name and is accepted because that graph is undirected
  // already; the same rows again leave each edge at 1.
  dialog_.addGraph(undirected);
  EXPECT_EQ(boxes(), Texts{});
  ASSERT_EQ(network().graphs.size(), 2u);
  EXPECT_TRUE(network().graphs[1].undirected());
  EXPECT_EQ(edgesOf(network().graphs[1]), "0,1=1 0,2=1 1,0=1 2,0=1 ");
}

TEST_F(AddGraphTest, EveryRowPassedOverIsListedWithItsLineAndReason) {
  loadTable("from,to\r\nann,bob\r\n");
  addGraph(0, 1);
  setCreateNodes(false);
  loadTable(
      "\xEF\xBB\xBF"
      "From,To,Hours\r\n"
      "Ann,Bob,2\r\n"
      "\r\n"
      ",Bob,1\r\n"
      "Ann, ,1\r\n"
      "Carl,Bob,1\r\n"
      "Ann,Dora,1\r\n"
      "Bob,Ann,\"1,5\"\r\n"
      "\"Ann\",\"Bob \"\"B\"\"\",\"\"\r\n"
      "bob,ann,7,extra\r\n",
      "second.csv");
  CAddGraphOptions options = weighted(2, DuplicatePolicy::Last);
  options.passedOverPath = file("passed.csv");
  addGraphWith(options, 0, 1);
  EXPECT_EQ(boxes(), Texts{});
  EXPECT_EQ(readFile(options.passedOverPath),
            "line,reason,cells\r\n"
            "4,empty source,\",Bob,1\"\r\n"
            "5,empty target,\"Ann, ,1\"\r\n"
            "6,no such source node,\"Carl,Bob,1\"\r\n"
            "7,no such target node,\"Ann,Dora,1\"\r\n"
            "8,weight not a number,\"Bob,Ann,\"\"1,5\"\"\"\r\n"
            "9,weight not a number,\"Ann,\"\"Bob \"\"\"\"B\"\"\"\"\"\",\"\r\n");
  const CRowPassCounts& counts = dialog_.lastRowPass();
  EXPECT_EQ(counts.rowsRead, 8);
  EXPECT_EQ(counts.rowsUsed, 2);
  EXPECT_EQ(counts.rowsWithEmptyCell, 2);
  EXPECT_EQ(counts.rowsWithMissingNode, 2);
  EXPECT_EQ(counts.rowsWithBadWeight, 2);
  EXPECT_EQ(edgesOf(network().graphs[0]), "0,1=2 1,0=7 ");

  // A table that breaks off lists the rows before; a report with nothing to
  // say is the header alone.
  loadTable("a,b,c\r\nann,,1\r\nann,\"bob\r\n", "broken.csv");
  addGraphWith(options, 0, 1);
  EXPECT_EQ(boxes(), Texts{"No closing quotation mark in the line: ann,\"bob|Tabulink"});
  EXPECT_EQ(readFile(options.passedOverPath), "line,reason,cells\r\n2,empty target,\"ann,,1\"\r\n");
  // The one row is used, so the report must lose the line the broken table left in it: each
  // command writes the file anew.
  loadTable("a,b,c\r\nann,bob,1\r\n", "fine.csv");
  toolkit_.clearBoxes();
  addGraphWith(options, 0, 1);
  EXPECT_EQ(readFile(options.passedOverPath), "line,reason,cells\r\n");
}

// A quoted cell over several lines counts each of them: the rows after it,
// and the row it is in, are listed at the line where they begin.
TEST_F(AddGraphTest, RowsPassedOverAfterCellsOfSeveralLinesKeepTheirLines) {
  loadTable(
      "from,to,note\r\n"
      "ann,bob,\"called\r\ntwice\"\r\n"
      "\"carl\nthe\nthird\",,x\r\n"
      "dora,,\"a\r\nb\"\r\n"
      "ann,\r\n");
  CAddGraphOptions options;
  options.passedOverPath = file("passed.csv");
  addGraphWith(options, 0, 1);
  EXPECT_EQ(boxes(), Texts{});
  EXPECT_EQ(readFile(options.passedOverPath),
            "line,reason,cells\r\n"
            "4,empty target,\"\"\"carl\nthe\nthird\"\",,x\"\r\n"
            "7,empty target,\"dora,,\"\"a\nb\"\"\"\r\n"
            "9,empty target,ann\r\n");
  EXPECT_EQ(dialog_.lastRowPass().rowsRead, 4);
}

TEST_F(AddGraphTest, AReportThatCannotBeWrittenStopsAddGraphBeforeAnythingChanges) {
  loadTable("a,b\r\nann,bob\r\n");
  // One path lies in folders that do not exist, the other names a folder, the one the test's files
  // are in; each has a message of its own.
  const std::pair<std::string, std::string> cases[] = {
      {file("no/such/folder/passed.csv"), "Could not write the file: "},
      {file(""), "A folder cannot be replaced by a file: "},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path);
    toolkit_.clearBoxes();
    CAddGraphOptions options;
    options.passedOverPath = path;
    addGraphWith(options, 0, 1);
    EXPECT_EQ(boxes(), Texts{message + path + "|Tabulink"});
    EXPECT_TRUE(network().graphs.empty());
    EXPECT_TRUE(network().nodeSets.empty());
    // Not even the log exists, so the report is tried before the log is begun as well as before
    // the graph and its node set are made.
    EXPECT_FALSE(std::filesystem::exists(logPath("add_graph_logfile.txt")));
  }
}
