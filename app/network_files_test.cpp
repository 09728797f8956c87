/*
 * Drives the window's Load Network and Save Network through a fake toolkit, checking what a user
 * would see: the message boxes and the graph and node lists. The fixture builds one small network
 * from a table before each test, and most tests note it as a string, save, load or fail, and
 * compare again. Saving must follow the file's name and loading its content, so several tests
 * write a file's text again under another name. A network is usually cleared before it is loaded
 * back, so that a match can come only from the file.
 */
#include "app/dialog_test_support.h"

using namespace tabulink_testing;

namespace {

class NetworkFilesTest : public DialogTest {
protected:
  // The table gives three person-boss edges and two person-city edges, the 5 edges that the tests
  // expect. Bob's empty city cell makes no edge, no location and no attribute, and dana stands
  // only in the boss column, so both are listed without "[city]".
  NetworkFilesTest() {
    loadTable("person,boss,city\r\nalice,carol,Boston\r\nbob,carol,\r\ncarol,dana,Erie\r\n");
    addGraph(0, 1);
    addGraph(0, 2, "agent", "location", "lives in");
    addAttribute(0, 2, "city");
    before_ = entries(kIdNodes);
  }

  // The name is queued before the click, because the click itself opens the file dialog that takes
  // it.
  void loadNetwork(const std::string& path) {
    toolkit_.queueOpenFileName(path);
    window_->click(kIdLoadNetwork);
  }
  void saveNetwork(const std::string& path) {
    toolkit_.queueSaveFileName(path);
    window_->click(kIdSaveNetwork);
  }

  // The network as the two lists show it, and its edge count.
  std::string shown() const {
    // The lists name graphs and nodes but not edges, so a load that lost only edges would pass
    // unseen without this sum.
    std::int64_t edges = 0;
    for (const CGraph& graph : dialog_.network().graphs) edges += graph.edgeCount();
    std::string out;
    for (const int id : {kIdGraphs, kIdNodes}) {
      for (const std::string& entry : entries(id)) out += entry + "; ";
    }
    return out + std::to_string(edges) + " edges";
  }

  Texts before_;
};

}  // namespace

TEST_F(NetworkFilesTest, ASavedNetworkLoadsBack) {
  const std::string saved = shown();
  const std::string path = file("team.xml");
  saveNetwork(path);
  EXPECT_TRUE(toolkit_.boxes().empty());
  EXPECT_TRUE(readFile(path).starts_with("<?xml"));

  // Clearing asks first, so the Yes must be waiting before the click; the boxes are then emptied
  // so that the check after the load sees only the load's own.
  toolkit_.queueAnswer(MessageAnswer::Yes);
  window_->click(kIdClearNetwork);
  toolkit_.clearBoxes();
  ASSERT_TRUE(entries(kIdNodes).empty());

  loadNetwork(path);
  EXPECT_TRUE(toolkit_.boxes().empty());
  EXPECT_EQ(shown(), saved);
  // Pins the text itself, since two equal strings could both be wrong, for instance both empty.
  EXPECT_EQ(saved,
            "agent x agent : agent x agent; agent x location : lives in; agent:alice[city]; agent:bob; "
            "agent:carol[city]; agent:dana; location:boston; location:erie; 5 edges");
}

TEST_F(NetworkFilesTest, CancellingEitherFileDialogChangesNothing) {
  const std::string saved = shown();
  toolkit_.queueOpenFileName(std::nullopt);
  window_->click(kIdLoadNetwork);
  toolkit_.queueSaveFileName(std::nullopt);
  window_->click(kIdSaveNetwork);
  EXPECT_EQ(shown(), saved);
  EXPECT_TRUE(toolkit_.boxes().empty());
  EXPECT_EQ(toolkit_.pendingAnswers(), 0u);
}

TEST_F(NetworkFilesTest, AFailedLoadLeavesTheNetworkAndTheListsAsTheyWere) {
  const std::string saved = shown();
  const std::string table = file("table.csv");
  const std::string other = file("other.xml");
  writeFile(other, "<html><body>not a network</body></html>");
  // Each case fails at a different depth: the first on opening, the next two only after the whole
  // file is read without a MetaMatrix, and the last at a graph element inside a network, when part
  // of it may already be in the local copy.
  const std::pair<std::string, std::string> cases[] = {
      {file("missing.xml"), "Could not open the file"},
      {table, "The file is not a DyNetML document: it holds no MetaMatrix element."},
      {other, "The file is not a DyNetML document: it holds no MetaMatrix element."},
      {sourcePath("app/testdata/broken_network.xml"),
       "Could not parse the element: <graph id=\"assigned\" sourceType=\"agent\" targetType=\"task\">"},
  };
  for (const auto& [path, message] : cases) {
    SCOPED_TRACE(path);
    // Emptied on each pass, so that the count of exactly one box holds for this file alone.
    toolkit_.clearBoxes();
    loadNetwork(path);
    ASSERT_EQ(toolkit_.boxes().size(), 1u);
    // A recorded box carries the heading in `text` and the failure's own message in `caption`.
    EXPECT_EQ(toolkit_.boxes()[0].text, "Load Error");
    EXPECT_EQ(toolkit_.boxes()[0].caption, message);
    EXPECT_EQ(shown(), saved);
  }
}

TEST_F(NetworkFilesTest, SaveToAFolderThatDoesNotExistShowsSaveError) {
  saveNetwork(file("no/such/folder/team.xml"));
  // boxes() joins heading and message with a bar, so this one comparison also shows that there was
  // a single box.
  EXPECT_EQ(boxes(), Texts{"Save Error|Invalid stream: it has a bad state."});
  EXPECT_EQ(entries(kIdNodes), before_);
}

TEST_F(NetworkFilesTest, NodesFromAFileKeepTheirCaseWhileTableCellsAreLowerCased) {
  loadNetwork(sourcePath("app/testdata/capital_bob.xml"));
  EXPECT_EQ(entries(kIdNodes), Texts{"Agent:Bob"});
  // Both cells become "bob", so the row adds one node and one edge from that node to itself.
  loadTable("a,b\r\nBob,bob\r\n", "bob.csv");
  addGraph(0, 1);
  EXPECT_TRUE(toolkit_.boxes().empty());
  // The new node joins the loaded set "Agent" although the graph asks for "agent": set names match
  // without regard to case, while the ids "Bob" and "bob" stay two nodes.
  EXPECT_EQ(entries(kIdNodes), (Texts{"Agent:Bob", "Agent:bob"}));
  EXPECT_EQ(entries(kIdGraphs), Texts{"agent x agent : agent x agent"});
  EXPECT_EQ(dialog_.network().graphs[0].edgeCount(), 1);
}

// GraphML is saved for a name ending in .graphml in any case, and loaded by
// its content whatever the name.
TEST_F(NetworkFilesTest, GraphmlIsSavedByItsNameAndLoadedByItsContent) {
  const std::string saved = shown();
  const std::string graphml = file("team.GraphML");
  saveNetwork(graphml);
  EXPECT_EQ(boxes(), Texts{});
  const std::string text = readFile(graphml);
  EXPECT_NE(text.find("<graphml"), std::string::npos);
  EXPECT_EQ(text.find("MetaMatrix"), std::string::npos);
  // Only the last extension counts: a name ending in ".graphml.xml" is written as DyNetML.
  saveNetwork(file("team.graphml.xml"));
  EXPECT_NE(readFile(file("team.graphml.xml")).find("<MetaMatrix"), std::string::npos);

  for (const char* name : {"copy.xml", "copy.txt"}) {
    SCOPED_TRACE(name);
    // The same GraphML text under two names that do not suggest it, so only the content can lead
    // to the right reader.
    writeFile(file(name), text);
    toolkit_.queueAnswer(MessageAnswer::Yes);
    window_->click(kIdClearNetwork);
    toolkit_.clearBoxes();
    loadNetwork(file(name));
    EXPECT_EQ(boxes(), Texts{});
    EXPECT_EQ(shown(), saved);
  }

  // A broken one fails as GraphML, and the network stays.
  writeFile(file("broken.xml"), "<graphml><graph><node id=\"a\"/><node id=\"a\"/></graph></graphml>");
  loadNetwork(file("broken.xml"));
  ASSERT_EQ(toolkit_.boxes().size(), 1u);
  EXPECT_EQ(toolkit_.boxes()[0].text, "Load Error");
  // The prefix shows that the GraphML reader refused the file, not the DyNetML one; the rest of
  // the message is left open.
  EXPECT_TRUE(toolkit_.boxes()[0].caption.starts_with("Invalid GraphML at line 1: ")) << toolkit_.boxes()[0].caption;
  EXPECT_EQ(shown(), saved);
}

// Pajek, GML and GEXF are saved by their extension and loaded by their
// content, whatever the name: the graphs and nodes come back.
TEST_F(NetworkFilesTest, ExchangeFormatsAreSavedByNameAndLoadedByContent) {
  const std::string saved = shown();
  // A DyNetML copy keeps everything the lists show, so it serves as the starting point of each
  // format below.
  saveNetwork(file("team.xml"));
  for (const char* name : {"team.net", "team.GML", "team.gexf"}) {
    SCOPED_TRACE(name);
    // Starts again from the full network: the Pajek pass ends with one that has lost its
    // attributes, and the next format would otherwise save that.
    loadNetwork(file("team.xml"));
    saveNetwork(file(name));
    EXPECT_EQ(boxes(), Texts{});
    writeFile(file("copy.txt"), readFile(file(name)));
    // A team.clu left by the first pass is still there in the later ones, so the copy must be
    // allowed to overwrite; copy_file would otherwise fail on the existing copy.clu.
    if (std::filesystem::exists(file("team.clu")))
      std::filesystem::copy_file(file("team.clu"), file("copy.clu"), std::filesystem::copy_options::overwrite_existing);
    toolkit_.queueAnswer(MessageAnswer::Yes);
    window_->click(kIdClearNetwork);
    toolkit_.clearBoxes();
    loadNetwork(file("copy.txt"));
    EXPECT_EQ(boxes(), Texts{});
    // The lists show node properties, which Pajek leaves behind.
    if (std::string_view(name) == "team.net") {
      // The graph's own name is lost as well: "lives in" comes back as "agent x location". Nodes
      // and the 5 edges stay.
      EXPECT_EQ(shown(),
                "agent x agent : agent x agent; agent x location : agent x location; agent:alice; agent:bob; "
                "agent:carol; agent:dana; location:boston; location:erie; 5 edges");
    } else {
      EXPECT_EQ(shown(), saved);
    }
  }
  // ".csv" alone is a matrix; an edge table says so by its name, its node
  // table beside it.
  EXPECT_EQ(CTabulinkDlg::networkFormatOfName(file("team.csv")), GraphFileFormat::kDynetml);
  // The double extension is matched in any case, but it needs a name before it: ".edges.csv" alone
  // falls back to DyNetML.
  EXPECT_EQ(CTabulinkDlg::networkFormatOfName(file("team.Edges.CSV")), GraphFileFormat::kEdges);
  EXPECT_EQ(CTabulinkDlg::networkFormatOfName(file(".edges.csv")), GraphFileFormat::kDynetml);
  loadNetwork(file("team.xml"));
  saveNetwork(file("team.edges.csv"));
  EXPECT_TRUE(std::filesystem::exists(file("team.edges-nodes.csv")));
  toolkit_.queueAnswer(MessageAnswer::Yes);
  window_->click(kIdClearNetwork);
  toolkit_.clearBoxes();
  loadNetwork(file("team.edges.csv"));
  EXPECT_EQ(boxes(), Texts{});
  EXPECT_EQ(shown(), saved);
  // The arc on the third line names vertex 3 where only 2 are declared, which gives both numbers
  // in the expected message.
  writeFile(file("broken.txt"), "*Vertices 2\n*Arcs\n1 3\n");
  loadNetwork(file("broken.txt"));
  ASSERT_EQ(toolkit_.boxes().size(), 1u);
  EXPECT_EQ(toolkit_.boxes()[0].caption,
            "Invalid Pajek at line 3: the edge names vertex 3, which the file does not have (it has 2 vertices)");
}
