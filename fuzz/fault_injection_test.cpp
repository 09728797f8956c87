// Failing disks and vanishing files under every save and every reader: a
// failed save is reported with a clear message, the earlier file of that name
// is left as it was and no temporary file stays behind; a reader given a
// folder, an unreadable file or a file cut off mid-line answers with its
// message.

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/dialog_test_support.h"
#include "app/exchange_formats.h"
#include "base/failing_file_system.h"
#include "base/test_support.h"
#include "base/worker_pool.h"
#include "model/graph.h"
#include "model/network_text_test_support.h"
#include "table/key_creation.h"
#include "table/table.h"
#include "xml/dynetml_sax_reader.h"
#include "xml/dynetml_writer.h"
#include "xml/graphml_reader.h"
#include "xml/graphml_writer.h"

using tabulink_testing::CStateHome;
using tabulink_testing::DialogTest;
using tabulink_testing::readFile;
using tabulink_testing::TempDir;
using tabulink_testing::Texts;
using tabulink_testing::writeFile;

namespace {

namespace fs = std::filesystem;

// A disk of kBytes: a folder of the test's own whose saves write through a
// failing file system, so that no test needs root or a file system of its
// own. Every write of the process counts against the disk while it lives.
class CFullDisk {
public:
  static constexpr std::size_t kBytes = 64 * 1024;

  explicit CFullDisk(std::uint64_t writable = kBytes) : files_(writable) {}

  std::string file(std::string_view name) const { return dir_.file(name); }

  // Takes all the space that is left, so that the next write fails.
  void fill() { files_.setWritable(0); }
  // Gives the disk its kBytes again, as when the files that took them are gone.
  void empty() { files_.setWritable(kBytes); }

  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_.path())) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

private:
  TempDir dir_;
  CFailingFileSystem files_;
};

// Whether the file holds exactly `content`, without printing a whole file that does not.
::testing::AssertionResult holds(const std::string& path, std::string_view content) {
  const std::string found = readFile(path);
  if (found == content) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << " holds " << found.size() << " bytes beginning \""
                                       << found.substr(0, 40) << "\", not \"" << content << "\"";
}

// A table of `rows` rows whose numeric keys take about 7 bytes a row, catenated ones about 20.
std::string tableOf(int rows) {
  // Names are all different while places repeat every seven rows: row 8 is "person 8,town 1". Each
  // row is therefore a distinct pair of values.
  std::string table = "name,place\n";
  for (int i = 0; i < rows; ++i) table += "person " + std::to_string(i) + ",town " + std::to_string(i % 7) + "\n";
  return table;
}

}  // namespace

TEST(FullDisk, KeyFileThatOutgrowsTheDiskKeepsTheEarlierFile) {
  CFullDisk disk;
  TempDir elsewhere;
  const std::string table = elsewhere.file("table.csv");
  writeFile(table, tableOf(40000));
  const std::string keys = disk.file("keys.txt");
  writeFile(keys, "Key\r\nearlier\r\n");
  for (const KeyKind kind : {KeyKind::Numeric, KeyKind::Catenation}) {
    EXPECT_NSP(createKeys(keys, CTable(table), 2, {0, 1}, kind, CWorkerPool::callerOnly()),
               "Could not write the file: " + keys);
    EXPECT_TRUE(holds(keys, "Key\r\nearlier\r\n"));
    EXPECT_EQ(disk.names(), std::vector<std::string>{"keys.txt"});
  }
}

TEST(FullDisk, KeyFileOnADiskAlreadyFull) {
  CFullDisk disk;
  TempDir elsewhere;
  const std::string table = elsewhere.file("table.csv");
  writeFile(table, tableOf(3));
  const std::string keys = disk.file("keys.txt");
  writeFile(keys, "Key\r\nearlier\r\n");
  disk.fill();
  EXPECT_NSP(createKeys(keys, CTable(table), 2, {0}, KeyKind::Numeric, CWorkerPool::callerOnly()),
             "Could not write the file: " + keys);
  EXPECT_TRUE(holds(keys, "Key\r\nearlier\r\n"));
  EXPECT_EQ(disk.names(), std::vector<std::string>{"keys.txt"});
}

TEST(BadTableFile, KeyCreationAnswersWithItsMessageAndKeepsTheEarlierFile) {
  TempDir dir;
  const std::string keys = dir.file("keys.txt");
  writeFile(keys, "earlier");
  const std::string cut = dir.file("cut.csv");
  writeFile(cut, "name,place\nalice,\"over the");  // cut off inside a quoted field
  const std::string unreadable = dir.file("unreadable.csv");
  writeFile(unreadable, "name\nalice\n");

  // The unreadable file is on a disk that fails every read.
  struct Case {
    std::string table;
    bool readsFail;
    const char* message;
  } cases[] = {
      {dir.path().string(), false, "Could not open the file"},
      {dir.file("missing.csv"), false, "Could not open the file"},
      {cut, false, "Error in line 1"},
      {unreadable, true, "Could not open the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    std::optional<CFailingFileSystem> badDisk;
    if (c.readsFail) badDisk.emplace(CFailingFileSystem::kUnlimited, 0);
    EXPECT_NSP(createKeys(keys, CTable(c.table), 2, {0, 1}, KeyKind::Numeric, CWorkerPool::callerOnly()), c.message);
    badDisk.reset();
    EXPECT_TRUE(holds(keys, "earlier"));
  }
}

TEST(BadTarget, KeyFileOverAFolderOrInAMissingFolder) {
  TempDir dir;
  const std::string table = dir.file("table.csv");
  writeFile(table, tableOf(3));
  const std::string folder = dir.file("keys");
  fs::create_directory(folder);
  writeFile(dir.file("keys/inside.txt"), "kept");
  EXPECT_NSP(createKeys(folder, CTable(table), 2, {0}, KeyKind::Numeric, CWorkerPool::callerOnly()),
             "A folder cannot be replaced by a file: " + folder);
  EXPECT_TRUE(holds(dir.file("keys/inside.txt"), "kept"));
  const std::string missing = dir.file("missing/keys.txt");
  EXPECT_NSP(createKeys(missing, CTable(table), 2, {0}, KeyKind::Numeric, CWorkerPool::callerOnly()),
             "Could not write the file: " + missing);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"keys", "table.csv"}));
}

namespace {

// Every graph of the network has the size of its node sets.
::testing::AssertionResult consistent(const CNetwork& network) {
  for (const CGraph& graph : network.graphs) {
    const CNodeSet* source = network.findNodeSet(graph.descriptor.source);
    const CNodeSet* target = network.findNodeSet(graph.descriptor.target);
    if (source == nullptr || target == nullptr) {
      return ::testing::AssertionFailure() << graph.descriptor.fullText() << " lacks a node set";
    }
    // Rows belong to the source set and columns to the target set, so 2 sources and 3 targets need
    // a 2 x 3 graph.
    if (graph.rowCount() != source->nodeCount() || graph.columnCount() != target->nodeCount()) {
      return ::testing::AssertionFailure()
             << graph.descriptor.fullText() << " is " << graph.rowCount() << " x " << graph.columnCount() << " over "
             << source->nodeCount() << " and " << target->nodeCount() << " nodes";
    }
  }
  return ::testing::AssertionSuccess();
}

// The main dialog with a small full disk beside its folder of tables.
class FullDiskCommandTest : public DialogTest {
protected:
  // A network of `rows` agents who each know the next: its DyNetML file takes
  // about 100 bytes a row.
  void buildNetwork(int rows) {
    // Each row links one person to the next, so n rows name n + 1 people: 2 rows give person0 to
    // person1 and person1 to person2.
    std::string table = "who,whom\r\n";
    for (int i = 0; i < rows; ++i) table += "person" + std::to_string(i) + ",person" + std::to_string(i + 1) + "\r\n";
    loadTable(table);
    addGraph(0, 1);
    ASSERT_TRUE(toolkit_.boxes().empty());
    ASSERT_EQ(dialog_.network().graphs.size(), 1u);
  }

  // Its commands write logs beside the tables, so the disk takes no count of
  // writes until a test empties or fills it.
  CFullDisk disk_{CFailingFileSystem::kUnlimited};
};

}  // namespace

TEST_F(FullDiskCommandTest, SaveNetworkReportsTheFailureAndKeepsTheEarlierFile) {
  buildNetwork(2000);
  const std::string path = disk_.file("network.xml");
  writeFile(path, "earlier network");
  disk_.empty();
  toolkit_.queueSaveFileName(path);
  window_->click(kIdSaveNetwork);
  EXPECT_EQ(boxes(), Texts{"Save Error|Could not write the file: " + path});
  EXPECT_TRUE(holds(path, "earlier network"));
  EXPECT_EQ(disk_.names(), Texts{"network.xml"});

  // A small network fits, replacing the earlier file.
  toolkit_.queueAnswer(MessageAnswer::Yes);
  window_->click(kIdClearNetwork);
  toolkit_.clearBoxes();
  disk_.empty();
  toolkit_.queueSaveFileName(path);
  window_->click(kIdSaveNetwork);
  EXPECT_TRUE(toolkit_.boxes().empty());
  EXPECT_TRUE(readFile(path).starts_with("<?xml"));
  EXPECT_EQ(disk_.names(), Texts{"network.xml"});
}

TEST_F(FullDiskCommandTest, CreateKeyFieldReportsTheFailureAndKeepsTheEarlierFile) {
  std::string table = "name\r\n";
  for (int i = 0; i < 20000; ++i) table += "person " + std::to_string(i) + "\r\n";
  loadTable(table);
  const std::string keys = disk_.file("keys.txt");
  writeFile(keys, "Key\r\nearlier\r\n");
  disk_.empty();
  toolkit_.queueSaveFileName(keys);
  toolkit_.queueScript([](CHeadlessDialog& window) {
    window.selectEntries(kIdKeyColumns, {0});
    window.click(kIdKeyCatenation);
    window.click(kIdKeySave);
    EXPECT_FALSE(window.ended());
  });
  window_->click(kIdCreateKeyField);
  EXPECT_EQ(boxes(), Texts{"Could not create the keys.\nCould not write the file: " + keys + "\n|Error Creating Keys"});
  EXPECT_TRUE(holds(keys, "Key\r\nearlier\r\n"));
  EXPECT_EQ(disk_.names(), Texts{"keys.txt"});
}

// A log on a full disk does not stop its command, which says at its end that
// the log could not be written; the earlier log stays whole rather than being
// cut short, and no temporary file is left in the folder.
TEST_F(FullDiskCommandTest, ALogOnAFullDiskIsReportedAndKeepsTheEarlierLog) {
  const CStateHome onTheDisk(disk_.file("state"));
  fs::create_directories(disk_.file("state/tabulink"));
  const std::string log = disk_.file("state/tabulink/add_graph_logfile.txt");
  writeFile(log, "earlier log\r\n");
  disk_.fill();
  std::string table = "who,whom\r\n";
  for (int i = 0; i < 3000; ++i) table += "person" + std::to_string(i) + ",person" + std::to_string(i + 1) + "\r\n";
  loadTable(table);
  addGraph(0, 1);
  EXPECT_EQ(boxes(), Texts{"Could not write the file: " + log + "|" + std::string(kApplicationName)});
  ASSERT_EQ(dialog_.network().graphs.size(), 1u);
  EXPECT_EQ(dialog_.network().graphs[0].edgeCount(), 3000);
  EXPECT_TRUE(holds(log, "earlier log\r\n"));
  EXPECT_EQ(std::distance(fs::directory_iterator(disk_.file("state/tabulink")), {}), 1);
}

TEST(FullDisk, GraphFilesKeepTheEarlierFilesInEveryFormat) {
  CFullDisk disk;
  CGraph graph;
  graph.resize(300, 300);
  for (std::int32_t i = 0; i < 300; ++i)
    graph.setEdge(i, (i * 7) % 300, CAttributeEdge<float>(1.5f + static_cast<float>(i)));
  struct Case {
    GraphFileType type;
    std::vector<std::string> files;  // the first is the name given to save
  } cases[] = {
      {GRAPH_FILE_RAW, {"graph.txt"}},
      {GRAPH_FILE_CSV, {"graph.csv"}},
      {GRAPH_FILE_DL, {"graph.dl"}},
      {GRAPH_FILE_UCINET, {"graph.##h", "graph.##d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.front());
    for (const std::string& name : c.files) writeFile(disk.file(name), "earlier " + name);
    disk.fill();
    try {
      graph.save(disk.file(c.files.front()), c.type);
      ADD_FAILURE() << "the save succeeded on a full disk";
    } catch (const nsp_exception& failure) {
      EXPECT_TRUE(std::string(failure.what()).starts_with("Could not write the file: " + disk.file("graph.")))
          << failure.what();
    }
    for (const std::string& name : c.files) EXPECT_TRUE(holds(disk.file(name), "earlier " + name));
    std::vector<std::string> sorted = c.files;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(disk.names(), sorted);
    for (const std::string& name : disk.names()) fs::remove(disk.file(name));
  }
}

namespace {

class BadFileCommandTest : public DialogTest {
protected:
  std::string graphLines() const {
    std::string text;
    for (const std::string& entry : entries(kIdGraphs)) text += entry + ";";
    return text;
  }
};

}  // namespace

TEST_F(BadFileCommandTest, LoadTableOfAFolderOrAnUnreadableFileKeepsTheColumnLists) {
  loadTable("name,boss\r\nann,bob\r\n");
  const Texts columns = entries(kIdSourceColumn);
  fs::create_directory(file("folder.csv"));
  toolkit_.queueOpenFileName(file("folder.csv"));
  window_->click(kIdLoadTable);
  const std::string unreadable = file("unreadable.csv");
  writeFile(unreadable, "x,y\r\n");
  {
    const CFailingFileSystem badDisk(CFailingFileSystem::kUnlimited, 0);  // every read fails
    toolkit_.queueOpenFileName(unreadable);
    window_->click(kIdLoadTable);
  }
  EXPECT_EQ(boxes(), Texts(2, "Load Error|Could not open the file"));
  EXPECT_EQ(entries(kIdSourceColumn), columns);
}

TEST_F(BadFileCommandTest, ATableRemovedAfterLoadTableIsReportedByAddGraphAndAddAttribute) {
  const std::string table = loadTable("name,boss\r\nann,bob\r\n");
  // The dialog reads the rows from the file again when a graph or attribute is added, so the
  // removal shows only then and not at the load.
  fs::remove(table);
  addGraph(0, 1);
  addAttribute(0, 1, "boss");
  EXPECT_EQ(boxes(), (Texts{"Could not open the file|Tabulink", "Could not open the file|Tabulink"}));
  EXPECT_EQ(dialog_.network().graphs.size(), 1u);
  EXPECT_EQ(dialog_.network().graphs[0].edgeCount(), 0);
  EXPECT_TRUE(consistent(dialog_.network()));
}

TEST_F(BadFileCommandTest, ATableCutOffMidLineKeepsTheRowsBeforeIt) {
  const std::string table = loadTable("name,boss\r\nann,bob\r\ncy,\"d");
  addGraph(0, 1);
  EXPECT_EQ(boxes(), Texts{"No closing quotation mark in the line: cy,\"d|Tabulink"});
  ASSERT_EQ(dialog_.network().graphs.size(), 1u);
  EXPECT_EQ(dialog_.network().graphs[0].edgeCount(), 1);
  EXPECT_TRUE(consistent(dialog_.network()));
  // The same table cut off after a complete line reads every row.
  toolkit_.clearBoxes();
  // Same path as before, so the next command picks up the new content without loading the table
  // again.
  writeFile(table, "name,boss\r\nann,bob\r\ncy,d");
  addGraph(0, 1);
  EXPECT_TRUE(toolkit_.boxes().empty());
  // The first graph grows from one edge to two, so adding the same columns again goes into it: ann
  // to bob and cy to d.
  EXPECT_EQ(dialog_.network().graphs[0].edgeCount(), 2);
  EXPECT_TRUE(consistent(dialog_.network()));
}

TEST_F(BadFileCommandTest, LoadNetworkOfABadFileKeepsTheNetwork) {
  loadTable("name,boss\r\nann,bob\r\n");
  addGraph(0, 1);
  const std::string before = graphLines();
  const std::string cut = file("cut.xml");
  // The text ends inside an attribute, after a whole node set and the start of a graph. Much of it
  // is well formed by then, and none of that may reach the dialog's network.
  writeFile(cut,
            "<DynamicNetwork><MetaMatrix><nodes><nodeset type=\"agent\"><node id=\"x\"/></nodeset></nodes>"
            "<networks><graph sourceType=\"agent\" targetType=\"agent\"><edge source=\"x\" target=\"y");
  fs::create_directory(file("folder.xml"));
  for (const std::string& path : {file("folder.xml"), file("missing.xml"), cut}) {
    SCOPED_TRACE(path);
    toolkit_.clearBoxes();
    toolkit_.queueOpenFileName(path);
    window_->click(kIdLoadNetwork);
    ASSERT_EQ(toolkit_.boxes().size(), 1u);
    EXPECT_EQ(toolkit_.boxes()[0].text, "Load Error");
    EXPECT_EQ(graphLines(), before);
    EXPECT_EQ(dialog_.network().graphs[0].edgeCount(), 1);
    EXPECT_TRUE(consistent(dialog_.network()));
  }
}

namespace {

// A network whose files in every format take several of the file stream's
// blocks (64 KiB), so that a disk may fail a read part way.
CNetwork largeNetwork() {
  constexpr std::int32_t kNodes = 4000;
  CNetwork network;
  CNodeSet& agents = network.addNodeSet(CNodeSetKey("agent"), 0);
  for (std::int32_t i = 0; i < kNodes; ++i) network.addNode(agents, "person" + std::to_string(i));
  CGraph& knows = network.addGraph(CGraphDescriptor("agent", "agent", "knows"), kNodes, kNodes);
  for (std::int32_t i = 0; i + 1 < kNodes; ++i) knows.setEdge(i, i + 1, CAttributeEdge<float>(2));
  return network;
}

// The network a reader is given before it fails: it must be left as it was.
CNetwork earlierNetwork() {
  CNetwork network;
  CNodeSet& agents = network.addNodeSet(CNodeSetKey("agent"), 0);
  for (const char* id : {"ann", "bob"}) network.addNode(agents, id);
  network.addGraph(CGraphDescriptor("agent", "agent", "earlier"), 2, 2).setEdge(0, 1, CAttributeEdge<float>(1));
  return network;
}

// A graph of 200 by 200 cells, each with an edge: 160 KB as a UCINET data
// file, more than 80 KB as a DL one.
CGraph largeGraph() {
  CGraph graph;
  graph.resize(200, 200);
  for (std::int32_t i = 0; i < 200; ++i) {
    for (std::int32_t j = 0; j < 200; ++j)
      graph.setEdge(i, j, CAttributeEdge<float>(static_cast<float>(1 + (i + j) % 5)));
  }
  return graph;
}

}  // namespace

// Every file reader on a disk that fails its reads, from the first one or
// after the first block, or given a folder, answers with its message and
// gives back nothing it read: the network or graph it was to replace is as
// it was.
TEST(BadDisk, EveryReaderAnswersWithItsMessageAndKeepsWhatItWasGiven) {
  TempDir dir;
  const CNetwork large = largeNetwork();
  CLeftBehind leftBehind;
  CDynetmlWriter().writeFile(large, dir.file("network.xml"));
  writeGraphmlFile(large, dir.file("network.graphml"));
  writeExchangeFile(large, dir.file("network.gexf"), GraphFileFormat::kGexf, leftBehind);
  writeExchangeFile(large, dir.file("network.gml"), GraphFileFormat::kGml, leftBehind);
  writeExchangeFile(large, dir.file("network.net"), GraphFileFormat::kPajek, leftBehind);
  largeGraph().save(dir.file("graph.##h"), GRAPH_FILE_UCINET);
  largeGraph().save(dir.file("graph.dl"), GRAPH_FILE_DL);

  using ReadNetwork = std::function<void(const std::string&, CNetwork&)>;
  const ReadNetwork exchange[] = {
      [](const std::string& path, CNetwork& network) { readExchangeFile(path, GraphFileFormat::kGexf, network); },
      [](const std::string& path, CNetwork& network) { readExchangeFile(path, GraphFileFormat::kGml, network); },
      [](const std::string& path, CNetwork& network) { readExchangeFile(path, GraphFileFormat::kPajek, network); },
  };
  struct Case {
    std::string file;
    ReadNetwork read;
    std::string message;
  } cases[] = {
      // A DyNetML document is read into a network of its own and taken
      // whole, as Load Network does.
      {"network.xml",
       [](const std::string& path, CNetwork& network) {
         CNetwork read;
         CDynetmlSaxReader(read).parseFile(path);
         network = std::move(read);
       },
       "Could not open the file"},
      {"network.graphml", [](const std::string& path, CNetwork& network) { readGraphmlFile(path, network, ""); },
       "Could not open the file"},
      {"network.gexf", exchange[0], "Could not open the file"},
      {"network.gml", exchange[1], "Could not read the file: " + dir.file("network.gml")},
      {"network.net", exchange[2], "Could not read the file: " + dir.file("network.net")},
  };
  const std::string earlier = tabulink_testing::networkText(earlierNetwork());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir.file(c.file);
    CNetwork network = earlierNetwork();
    // A folder opens as a file but reads as none.
    EXPECT_NSP(c.read(dir.path().string(), network), "Could not open the file");
    EXPECT_TRUE(tabulink_testing::networkText(network) == earlier);
    c.read(path, network);  // a good disk reads it
    EXPECT_EQ(network.nodeSets.at(0).nodeCount(), 4000);
    for (const std::uint64_t readable : {std::uint64_t{0}, std::uint64_t{64} << 10}) {
      SCOPED_TRACE(readable);
      network = earlierNetwork();
      const CFailingFileSystem badDisk(CFailingFileSystem::kUnlimited, readable);
      EXPECT_NSP(c.read(path, network), c.message);
      EXPECT_TRUE(tabulink_testing::networkText(network) == earlier);  // not half of the file's
    }
  }

  // The single-graph files: the UCINET pair fails in its header or its data.
  for (const auto& [file, type] : {std::pair{"graph.##h", GRAPH_FILE_UCINET}, std::pair{"graph.dl", GRAPH_FILE_DL}}) {
    SCOPED_TRACE(file);
    CGraph graph;
    graph.load(dir.file(file), type);
    EXPECT_EQ(graph.edgeCount(), 40000);
    for (const std::uint64_t readable : {std::uint64_t{0}, std::uint64_t{64} << 10}) {
      SCOPED_TRACE(readable);
      CGraph kept;
      kept.resize(2, 2);
      kept.setEdge(0, 1, CAttributeEdge<float>(5));
      const CFailingFileSystem badDisk(CFailingFileSystem::kUnlimited, readable);
      EXPECT_NSP(kept.load(dir.file(file), type), "Could not open the file");
      EXPECT_EQ(kept.rowCount(), 2);
      EXPECT_EQ(kept.edgeCount(), 1);
    }
  }
}
