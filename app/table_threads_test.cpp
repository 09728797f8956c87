// Add Graph, Add Attribute and Create Key on several threads give what one
// thread gives: the same network, saved file, log, messages and progress,
// also for tables with quoted cells over lines, cells opened by apostrophes,
// missing nodes and an unclosed quote half way.

#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "app/command_log.h"
#include "app/dialog_test_support.h"
#include "base/worker_pool.h"
#include "table/key_creation.h"
#include "table/table_pieces.h"

using namespace tabulink_testing;

namespace {

constexpr unsigned kThreadCounts[] = {2, 3, 8};

struct CTableCase {
  const char* name;
  bool quotes;         // quoted cells, some over several lines, with doubled quotes
  bool unclosedQuote;  // a quote opened half way, never closed unless a quoted cell after it does
  bool createNodes;
  CAddGraphOptions options = {};  // of the second Add Graph
  bool apostrophes = false;       // cells opened by an apostrophe, most of them read as written
  bool listPassedOver = false;    // the second Add Graph lists the rows it passes over
  bool manyNames = false;         // new names all through the table, each soon met again
  bool twoNodeSets = false;       // the targets in a node set of their own
};

CAddGraphOptions optionsOf(int weightColumn, DuplicatePolicy duplicates, bool undirected = false) {
  CAddGraphOptions options;
  options.weightColumn = weightColumn;
  options.duplicates = duplicates;
  options.undirected = undirected;
  return options;
}

// A few thousand rows between a few hundred names, or with manyNames tens of
// thousands of them, with duplicates, empty cells, blank lines and cells that
// need trimming and lower-casing.
std::string generatedTable(const CTableCase& c) {
  std::minstd_rand random(11);
  std::string table = "Source,Target,Weight\r\n";
  int row = 0;
  // Half the names come from near the row: often new there, and met again
  // within a few hundred rows, in the same piece or in one of the next few.
  using Pick = std::minstd_rand::result_type;
  const auto pickName = [&]() -> Pick {
    if (!c.manyNames) return random() % 600;
    const Pick near = static_cast<Pick>(row) + 600;
    return random() % 2 ? near - random() % 400 : random() % near;
  };
  const auto name = [&]() -> std::string {
    const Pick pick = pickName();
    switch (random() % 16) {
      case 0: return "";
      case 1: return "  N" + std::to_string(pick) + " ";
      case 2:
        if (c.quotes) return "\"n" + std::to_string(pick) + ",\r\nsecond \"\"line\"\"\"";
        break;
      case 3:
        if (c.quotes) return "\"n" + std::to_string(pick) + "\nnext\n\nline\"";
        break;
      case 4:
        if (c.quotes) return "\"q" + std::to_string(pick) + "\"";
        break;
      // As written, then a cell over lines that only its reading as written
      // opens; quoted; as written with a double quote inside.
      case 5:
        if (c.apostrophes) return "'s-n" + std::to_string(pick) + ",\"x\nn" + std::to_string(pick) + "\"";
        break;
      case 6:
        if (c.apostrophes) return "'n" + std::to_string(pick) + ",x'";
        break;
      case 7:
        if (c.apostrophes) return "'t n" + std::to_string(pick) + " \"";
        break;
      default: break;
    }
    return "n" + std::to_string(pick);
  };
  for (; row < 30000; ++row) {
    if (c.unclosedQuote && row == 17000) table += "n1,\"never closed\r\n";
    if (random() % 50 == 0) table += "\r\n";
    // Now and then a weight that is not a number.
    const std::string weight = random() % 40 == 0 ? "x" : std::to_string(random() % 9) + ".5";
    table += name() + "," + name() + "," + weight + (random() % 2 ? "\r\n" : "\n");
  }
  return table;
}

enum class Command { AddGraph, AddAttribute };

// Everything a run of `command` leaves: what it showed, its progress, its
// counts, the lists, the log and the saved network.
std::string runOnThreads(const CTableCase& c, unsigned threads, Command command = Command::AddGraph) {
  CWorkerPool pool(threads);
  TempDir dir;
  const CStateHome stateHome((dir.path() / "state").string());
  CHeadlessToolkit toolkit(pool);
  CTabulinkDlg dialog(CWorkSettings{&pool, CTableCut{1, 4096}});
  const std::unique_ptr<CHeadlessDialog> window = toolkit.open(dialog);
  const auto addGraph = [&](const std::string& path, const CAddGraphOptions& options) {
    toolkit.queueOpenFileName(path);
    window->click(kIdLoadTable);
    window->choose(kIdSourceColumn, 0);
    window->choose(kIdTargetColumn, 1);
    EXPECT_TRUE(window->chooseText(kIdSourceNodeSet, "agent"));
    EXPECT_TRUE(window->chooseText(kIdTargetNodeSet, c.twoNodeSets ? "knowledge" : "agent"));
    if (options.undirected) window->setControlText(kIdGraphName, "undirected");
    dialog.addGraph(options);
  };
  // The values of the target column go to the source column's nodes.
  const auto addAttribute = [&](const std::string& path) {
    toolkit.queueOpenFileName(path);
    window->click(kIdLoadTable);
    window->choose(kIdNodeColumn, 0);
    window->choose(kIdValueColumn, 1);
    EXPECT_TRUE(window->chooseText(kIdAttributeNodeSet, "agent"));
    window->setControlText(kIdAttributeName, "partner");
    window->click(kIdAddAttribute);
  };
  const auto run = [&](const std::string& path, const CAddGraphOptions& options) {
    if (command == Command::AddGraph) return addGraph(path, options);
    addAttribute(path);
  };
  // Some nodes exist before: with Create Nodes off, the others are missing.
  std::string seed = "source,target\n";
  for (int i = 0; i < 600; i += 3) seed += "n" + std::to_string(i) + ",n" + std::to_string(i + 1) + "\n";
  writeFile(dir.file("seed.csv"), seed);
  run(dir.file("seed.csv"), CAddGraphOptions{});
  window->setChecked(kIdCreateNodes, c.createNodes);
  writeFile(dir.file("table.csv"), generatedTable(c));
  CAddGraphOptions options = c.options;
  if (c.listPassedOver) options.passedOverPath = dir.file("passed.csv");
  run(dir.file("table.csv"), options);

  std::string out;
  for (const CHeadlessToolkit::CBox& box : toolkit.boxes()) out += "box: " + box.text + "|" + box.caption + "\n";
  for (const CHeadlessToolkit::CProgress& progress : toolkit.progress()) {
    out += "progress: " + progress.title + " " + std::to_string(progress.totalBytes) + ":";
    for (const std::uint64_t report : progress.reports) out += " " + std::to_string(report);
    out += progress.ended ? " ended\n" : "\n";
  }
  const CRowPassCounts& counts = dialog.lastRowPass();
  out += "counts: " + std::to_string(counts.rowsRead) + " " + std::to_string(counts.rowsUsed) + " " +
         std::to_string(counts.rowsWithEmptyCell) + " " + std::to_string(counts.rowsWithMissingNode) + " " +
         std::to_string(counts.nodesCreated) + "\n";
  for (const std::string& entry : window->listEntries(kIdNodes)) out += entry + "\n";
  const std::string_view logName =
      command == Command::AddGraph ? CCommandLog::kAddGraphLog : CCommandLog::kAddAttributesLog;
  out += readFile((dir.path() / "state" / "tabulink" / logName).string());
  if (c.listPassedOver) out += readFile(options.passedOverPath);
  toolkit.queueSaveFileName(dir.file("saved.xml"));
  window->click(kIdSaveNetwork);
  out += readFile(dir.file("saved.xml"));
  // Each run has a folder of its own, which the log names.
  const std::string folder = dir.path().string();
  for (std::size_t at = out.find(folder); at != std::string::npos; at = out.find(folder, at)) {
    out.replace(at, folder.size(), "DIR");
  }
  return out;
}

}  // namespace

const CTableCase kCases[] = {
    {"plain cells", false, false, true},
    {"quoted cells over lines", true, false, true},
    {"missing nodes", true, false, false},
    {"a quote half way closed by a cell far on", true, true, true},
    {"an unclosed quote half way", false, true, true},
    {"an unclosed quote half way, missing nodes", false, true, false},
    {"cells opened by apostrophes", true, false, true, {}, true},
};

TEST(TableThreads, AddGraphGivesWhatOneThreadGives) {
  std::vector<CTableCase> cases(std::begin(kCases), std::end(kCases));
  cases.insert(
      cases.end(),
      {
          {"weights summed", true, false, true, optionsOf(2, DuplicatePolicy::Sum)},
          {"weights, the first kept, missing nodes", false, false, false, optionsOf(2, DuplicatePolicy::First)},
          {"pairs counted", true, true, true, optionsOf(-1, DuplicatePolicy::Count)},
          {"undirected, the largest weight", true, false, true, optionsOf(2, DuplicatePolicy::Max, true)},
          {"weights and missing nodes, listed", true, false, false, optionsOf(2, DuplicatePolicy::First), false, true},
          {"a quote half way closed far on, listed", true, true, true, optionsOf(2, DuplicatePolicy::Sum), false, true},
          {"an unclosed quote half way, listed", false, true, true, {}, false, true},
          {"new names in every piece", false, false, true, {}, false, false, true},
          {"new names in every piece, quoted, weights summed, listed", true, false, true,
           optionsOf(2, DuplicatePolicy::Sum), false, true, true},
          {"new names in every piece, two node sets", false, false, true, {}, false, false, true, true},
      });
  for (const CTableCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string one = runOnThreads(c, 1);
    ASSERT_NE(one.find("counts: "), std::string::npos);
    // Each case gets as far as its edges.
    if (!c.unclosedQuote) {
      EXPECT_EQ(one.find("box: "), std::string::npos) << one.substr(0, 300);
    }
    EXPECT_NE(one.find("created edge ("), std::string::npos);
    if (c.manyNames) {
      // The counts end with the nodes created: tens of thousands, most pieces making some.
      const std::size_t counts = one.find("counts: ");
      const std::size_t created = one.rfind(' ', one.find('\n', counts)) + 1;
      EXPECT_GT(std::stol(one.substr(created)), 20000) << one.substr(counts, 80);
    }
    if (c.listPassedOver) {
      EXPECT_NE(one.find("line,reason,cells\r\n"), std::string::npos);
      EXPECT_NE(one.find(",empty source,"), std::string::npos);
    }
    if (c.unclosedQuote && !c.quotes) {
      EXPECT_NE(one.find("box: No closing quotation mark in the line: "), std::string::npos);
    }
    for (const unsigned threads : kThreadCounts) {
      SCOPED_TRACE(threads);
      const std::string many = runOnThreads(c, threads);
      EXPECT_TRUE(one == many) << one.substr(0, 2000) << "\n----\n" << many.substr(0, 2000);
    }
  }
}

TEST(TableThreads, AddAttributeGivesWhatOneThreadGives) {
  for (const CTableCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string one = runOnThreads(c, 1, Command::AddAttribute);
    ASSERT_NE(one.find("[partner"), std::string::npos);
    if (c.unclosedQuote && !c.quotes) {
      EXPECT_NE(one.find("box: No closing quotation mark in the line: "), std::string::npos);
    }
    for (const unsigned threads : kThreadCounts) {
      SCOPED_TRACE(threads);
      const std::string many = runOnThreads(c, threads, Command::AddAttribute);
      EXPECT_TRUE(one == many) << one.substr(0, 2000) << "\n----\n" << many.substr(0, 2000);
    }
  }
}

namespace {

// The key file Create Key writes for `table` on `threads`, or the report of
// its failure beside the earlier file it kept.
std::string keysOnThreads(const std::string& table, const std::vector<int>& selection, KeyKind kind, unsigned threads) {
  CWorkerPool pool(threads);
  TempDir dir;
  writeFile(dir.file("table.csv"), table);
  writeFile(dir.file("keys.txt"), "earlier");
  CTable loaded(dir.file("table.csv"));
  loaded.loadColumnNames();
  try {
    createKeys(dir.file("keys.txt"), loaded, static_cast<int>(loaded.columnNames.size()), selection, kind, pool,
               CTableCut{1, 4096});
  } catch (const nsp_exception& failure) {
    std::ostringstream report;
    failure.writeReport(report);
    return report.str() + readFile(dir.file("keys.txt"));
  }
  return readFile(dir.file("keys.txt"));
}

}  // namespace

TEST(TableThreads, CreateKeyGivesWhatOneThreadGives) {
  struct CKeyCase {
    const char* name;
    CTableCase table;
    std::vector<int> selection;
    bool blankKey;  // a row half way whose cells make no catenation key
  };
  const CKeyCase cases[] = {
      {"plain cells, both columns", kCases[0], {0, 1}, false},
      {"quoted cells over lines, one column", kCases[1], {1}, false},
      {"quoted cells over lines, every column twice", kCases[1], {0, 1, 2, 0}, false},
      {"a quote half way closed by a cell far on", kCases[3], {0, 2}, false},
      {"an unclosed quote half way", kCases[4], {0, 1}, false},
      {"a blank key half way", kCases[1], {0, 1}, true},
      {"cells opened by apostrophes", kCases[6], {0, 1}, false},
  };
  for (const CKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string table = generatedTable(c.table);
    if (c.blankKey) table.insert(table.find('\n', table.size() / 2) + 1, "-,`\r\n");
    for (const KeyKind kind : {KeyKind::Numeric, KeyKind::Catenation}) {
      SCOPED_TRACE(kind == KeyKind::Numeric ? "numeric" : "catenation");
      const std::string one = keysOnThreads(table, c.selection, kind, 1);
      ASSERT_GT(one.size(), 20u);
      for (const unsigned threads : kThreadCounts) {
        SCOPED_TRACE(threads);
        const std::string many = keysOnThreads(table, c.selection, kind, threads);
        EXPECT_TRUE(one == many) << one.substr(0, 500) << "\n----\n" << many.substr(0, 500);
      }
    }
  }
}
