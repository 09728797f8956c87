/*
 * Checks how a delimited table is read, from its header names through its rows to the pieces
 * handed to worker threads. The fixture's helpers write a small table to one temporary file, then
 * load its names or run a row pass over it. A pass has a fixed order: the tokenizer is opened, the
 * header is passed over and the delimiter settled, and only then are rows read until false comes
 * back. The later tests take a plain single-reader pass, or the regular file, as the reference and
 * require the cut pieces to agree with it in rows, line numbers, failures and cut positions.
 */
#include "table/table.h"

#include <sys/stat.h>
#include <algorithm>

#include <thread>

#include "base/nsp_exception.h"
#include "base/test_support.h"
#include "base/text.h"
#include "base/tokenizer.h"
#include "base/worker_pool.h"
#include "table/table_pieces.h"

using tabulink_testing::TempDir;
using tabulink_testing::writeFile;

namespace {

// Google Test builds a new fixture for each test, so no table is left over from another test.
// Within one test the helpers overwrite the same file.
class TableTest : public ::testing::Test {
protected:
  std::vector<std::string> columnsOf(std::string_view content) {
    writeFile(path_, content);
    CTable table;
    table.path = path_;
    table.loadColumnNames();
    return table.columnNames;
  }

  // "first/second;" for every row of the pass.
  std::string rowsOf(std::string_view content, int first, int second) {
    writeFile(path_, content);
    CTokenizer tokenizer(path_);
    // Without this call the header would come back as the first row, and the table's delimiter
    // would not be set.
    CTable::beginRowPass(tokenizer);
    std::string a, b, out;
    while (CTable::readRowCells(tokenizer, first, second, a, b)) out += a + "/" + b + ";";
    // Three cells, the third the first as it stands, read alike.
    CTokenizer again(path_);
    // The first tokenizer has reached the end of the file, so the three-cell form gets a pass of
    // its own over the same text.
    CTable::beginRowPass(again);
    // A view into the tokenizer's current line, so it is compared before the next row is read. A
    // cell that differs by more than letter case puts "?" in the result, which then no longer
    // equals the two-cell one.
    std::string_view c;
    std::string threes;
    while (CTable::readRowCells(again, first, second, first, a, b, c))
      threes += (a == toLower(c) ? a : "?") + "/" + b + ";";
    EXPECT_EQ(threes, out);
    return out;
  }

  // Must be declared before path_, whose initialiser calls it: members are initialised in
  // declaration order.
  TempDir dir_;
  std::string path_ = dir_.file("table.csv");
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(TableTest, ColumnNamesAreTrimmedAndLowerCased) {
  EXPECT_EQ(columnsOf("Name, Boss ,DEPT\r\nx,y,z\r\n"), (Names{"name", "boss", "dept"}));
  EXPECT_EQ(columnsOf("\"Last, First\",id\n"), (Names{"last, first", "id"}));
  // The UTF-8 byte order mark does not become part of the first name, and the tab before the
  // second stays, since trimming takes only blanks and line-end characters.
  EXPECT_EQ(columnsOf("\xEF\xBB\xBFId,\tTab\n"), (Names{"id", "\ttab"}));
  EXPECT_EQ(columnsOf(" \t \nreal\n"), (Names{"\t"}));
  // An empty file gives an empty list and no failure.
  EXPECT_EQ(columnsOf(""), Names{});
  EXPECT_EQ(columnsOf("\"6\"\" ruler\",b"), (Names{"6\" ruler", "b"}));
}

// An empty header cell keeps its column, named by its number, so that the
// names after it name the fields the rows hold there.
TEST_F(TableTest, EveryColumnUpToTheLastNamedOneIsListed) {
  // A column without a name is called "#" and its number counted from 1, so field 1 of
  // "person,,city" becomes "#2". A cell that is quoted but empty, or blank, counts as unnamed too.
  // A leading apostrophe is kept unless another closes the field: 'Q' gives q, while 't Zandt
  // keeps its own.
  const struct {
    std::string_view header;
    Names names;
  } cases[] = {
      {"person,,city\n", {"person", "#2", "city"}},
      {",,c\n", {"#1", "#2", "c"}},
      {"a,\"\", ,d\n", {"a", "#2", "#3", "d"}},
      {"a;;c\n", {"a", "#2", "c"}},
      {"a,b,,\n", {"a", "b"}},  // empty cells at the end name no column
      {"'s-Hertogenbosch,'t Zandt,'Q'\n", {"'s-hertogenbosch", "'t zandt", "q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.header)));
    EXPECT_EQ(columnsOf(c.header), c.names);
  }
  const Names names = columnsOf("person,,city\nann,x,Oss\n");
  // Here city is at index 2, the field number the row pass expects. If empty header cells were
  // dropped it would be 1, and the row would give "x" instead of "oss".
  const int city = static_cast<int>(std::find(names.begin(), names.end(), "city") - names.begin());
  EXPECT_EQ(rowsOf("person,,city\nann,x,Oss\n", 0, city), "ann/oss;");
}

TEST_F(TableTest, RowPassTakesCellsByFieldNumber) {
  EXPECT_EQ(rowsOf("s,t\nAlice,Bob\n", 0, 1), "alice/bob;");
  EXPECT_EQ(rowsOf("a,,c\nx,y,z\n", 0, 1), "x/y;");
  // Of the four lines after the header only two make rows. The line of bare commas and the empty
  // line are passed over, " , " holds blank fields that trim to two empty cells, and "x" has no
  // second field, so that cell is empty.
  EXPECT_EQ(rowsOf("a,b\n,,,\n\n , \nx\n", 0, 1), "/;x/;");
  EXPECT_EQ(rowsOf(" \t \nheader,h\nx,y\n", 0, 1), "x/y;");
  EXPECT_EQ(rowsOf("only,header", 0, 1), "");
  EXPECT_EQ(rowsOf("a,b\nx,y\n", 1, 1), "y/y;");
  // Position -1 matches no field, so its cell stays empty while the other is still filled.
  EXPECT_EQ(rowsOf("a,b\nx,y\n", -1, 1), "/y;");
  // The quoted empty field keeps its place, so Z is still field 2.
  EXPECT_EQ(rowsOf("a,b,c\n\"6\"\" ruler\",\"\",Z\n", 0, 2), "6\" ruler/z;");
  EXPECT_EQ(rowsOf("a,b\r\nX , Y\r\nlast,row", 0, 1), "x/y;last/row;");
}

TEST_F(TableTest, LongCellDoesNotEndThePass) {
  // Column 1 is asked for, so the 150000-byte cell is only passed over; the rows after it show
  // that the pass went on.
  std::string content = "a,b\nfirst,1\n" + std::string(150000, 'q') + ",2\nthird,3\nfourth,4\n";
  EXPECT_EQ(rowsOf(content, 1, 1), "1/1;2/2;3/3;4/4;");
}

TEST_F(TableTest, FailuresKeepTheirMessages) {
  CTable table;
  // Names set beforehand show that the list is emptied even when the file cannot be opened.
  table.columnNames = {"stale"};
  table.path = dir_.file("missing.csv");
  EXPECT_NSP(table.loadColumnNames(), "Could not open the file");
  EXPECT_TRUE(table.columnNames.empty());

  // The quote opened on the third line is never closed, so the field runs to the end of the file.
  // The row before it is still delivered, and the message shows the line where the quote opened.
  writeFile(path_, "a,b\nok,1\n\"open,2\nlater,3\n");
  CTokenizer tokenizer(path_);
  CTable::beginRowPass(tokenizer);
  std::string x, y;
  EXPECT_TRUE(CTable::readRowCells(tokenizer, 0, 1, x, y));
  EXPECT_NSP(CTable::readRowCells(tokenizer, 0, 1, x, y), "No closing quotation mark in the line: \"open,2");
}

TEST(TablePeers, SpreadsheetQuotingOfThePeersFiles) {
  const std::string dir = tabulink_testing::peerPath("csv/csv-spectrum");
  SKIP_WITHOUT_PEERS(dir);
  struct Case {
    const char* file;
    // A field number counted from 0; the expected cells are lower-cased, as readRowCells gives
    // them.
    int column;
    std::vector<std::string> cells;
  } cases[] = {
      {"escaped_quotes.csv", 1, {"ha \"ha\" ha", "4"}},
      {"json.csv", 1, {"{\"type\": \"point\", \"coordinates\": [102.0, 0.5]}"}},
      {"comma_in_quotes.csv", 3, {"anytown, ww"}},
      {"empty.csv", 2, {"", "4"}},
      {"empty_crlf.csv", 2, {"", "4"}},
      {"simple_crlf.csv", 2, {"3"}},
      {"utf8.csv", 2, {"3", "\xca\xa4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CTokenizer tokenizer(dir + "/" + c.file);
    CTable::beginRowPass(tokenizer);
    std::vector<std::string> cells;
    std::string cell, unused;
    while (CTable::readRowCells(tokenizer, c.column, -1, cell, unused)) cells.push_back(cell);
    EXPECT_EQ(cells, c.cells);
  }
}

// Every pass takes the same header line and the same delimiter, chosen or given.
TEST_F(TableTest, TheDelimiterOfTheHeaderServesEveryPass) {
  // A given delimiter of 0 leaves the choice to the header line. In "a;b,c" the comma wins, making
  // "a;b" one name; with ';' given the same line splits into "a" and "b,c". The line ";;" holds no
  // token, so the header is the line after it.
  const struct {
    std::string_view content;
    char given;
    Names names;
    std::string rows;
  } cases[] = {
      {"Name;Boss\r\nAl;Bo;x\r\n", 0, {"name", "boss"}, "al/bo;"},
      {"a\tb\nx\ty\n", 0, {"a", "b"}, "x/y;"},
      {";;\na;b\nx;y\n", 0, {"a", "b"}, "x/y;"},
      {"a;b,c\nx;y,z\n", 0, {"a;b", "c"}, "x;y/z;"},
      {"a;b,c\nx;y,z\n", ';', {"a", "b,c"}, "x/y,z;"},
      {"a|b\nx|y\n", '|', {"a", "b"}, "x/y;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.content)));
    writeFile(path_, c.content);
    CTable table(path_, {TextEncoding::Detect, c.given});
    table.loadColumnNames();
    EXPECT_EQ(table.columnNames, c.names);
    const std::unique_ptr<CTokenizer> rows = table.openRowPass();
    std::string a, b, seen;
    while (CTable::readRowCells(*rows, 0, 1, a, b)) seen += a + "/" + b + ";";
    EXPECT_EQ(seen, c.rows);
  }
}

// The table line where each row begins, counting the lines inside its cells.
TEST_F(TableTest, RowsKnowTheLineWhereTheyBegin) {
  writeFile(path_, "a,b\r\n\r\n\"x\r\ny\",z\r\nw,\"1\n2\n3\"\r\nv,u\r\n");
  const std::unique_ptr<CTokenizer> rows = CTable(path_).openRowPass();
  std::string a, b;
  std::vector<std::int64_t> lines;
  while (CTable::readRowCells(*rows, 0, 1, a, b)) lines.push_back(rows->lineNumber());
  EXPECT_EQ(lines, (std::vector<std::int64_t>{3, 5, 8}));
}

TEST_F(TableTest, ARowGivesItsLineAndItsFieldsAsRead) {
  writeFile(path_, "\r\nS,T,W\r\nAlice, Bob ,2\r\n\r\n,\"x,\"\"y\"\"\",,z,\r\n,,,\r\nlast\r\n'a'',b,'t Zandt\r\n");
  const std::unique_ptr<CTokenizer> tokenizer = CTable(path_).openRowPass();
  // Cells are filled in the order of this list, not of the table: field 2 first, then field 0. No
  // row here has a field 7, so the third cell is empty each time.
  const int columns[] = {2, 0, 7};
  std::string cell[3];
  std::string* const cells[] = {&cell[0], &cell[1], &cell[2]};
  std::string text;
  std::int64_t line = 0;
  std::string out;
  while (CTable::readRow(*tokenizer, columns, cells, line, &text)) {
    out += std::to_string(line) + ":" + cell[0] + "/" + cell[1] + "/" + cell[2] + " [" + text + "]\n";
  }
  EXPECT_EQ(out,
            "3:2/alice/ [Alice, Bob ,2]\n"
            "5:// [,\"x,\"\"y\"\"\",,z]\n"
            "7:/last/ [last]\n"
            // A field opened by an apostrophe is quoted, so that it reads back as it stands.
            "8:'t zandt/'a''/ [\"'a''\",b,\"'t Zandt\"]\n");
}

// A field past the largest line is refused with the table's line number
// whichever piece it falls in, and whatever the lines before it, as one
// reader over the whole table gives it; each row read in a piece knows its
// table line too.
TEST_F(TableTest, PiecesNameTheTableLinesOfTheirRows) {
  std::string rows;
  for (int row = 0; row < 300; ++row) rows += "n" + std::to_string(row) + ",m\n";
  // Longer than the limit of 500 set below. The third case reaches it differently: two lines of
  // 300 bytes, each within the limit, joined in one quoted field.
  const std::string wide(600, 'w');
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"in the first piece", "s,t\n" + wide + ",x\n" + rows},
      {"in a later piece", "s,t\n" + rows + rows + wide + ",x\n" + rows},
      {"after blank lines and a quoted field over lines", "\n\ns,t\n" + rows + "\"a\nb\nc\",d\n\n\n" + rows + "q,\"" +
                                                              std::string(300, 'v') + "\n" + std::string(300, 'v') +
                                                              "\"\n" + rows},
      {"in no row", "s,t\n" + rows + rows},
  };
  // Must stay alive through both ways of reading, so that they refuse the same field.
  const CLargestLineOverride largest(500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path_, c.content);
    const CTable table(path_);
    std::string oneReader;
    std::string a, b;
    try {
      const std::unique_ptr<CTokenizer> tokenizer = table.openRowPass();
      while (CTable::readRowCells(*tokenizer, 0, 1, a, b))
        oneReader += std::to_string(tokenizer->lineNumber()) + a + ";";
    } catch (const nsp_exception& failure) {
      oneReader += failure.what();
    }

    CWorkerPool pool(4);
    // More than one thread is needed, or cut returns null. In the first case the wide row covers
    // bytes 4 to 606; the first cut is sought from byte 516 and so falls at 607, after that row's
    // line feed.
    const std::unique_ptr<CTablePieces> pieces = CTablePieces::cut(table, pool, CTableCut{1, 512});
    ASSERT_NE(pieces, nullptr);
    ASSERT_GT(pieces->pieceCount(), 4u);
    // Pieces are read on several threads at once, so each carries its own cells and text. A piece
    // read again starts from a fresh object, which drops rows collected from a wrong cut.
    struct CLinesPiece : CTablePieces::CPiece {
      std::string rows;
      std::string node, other;
    };
    std::string inPieces;
    try {
      pieces->read<CLinesPiece>(
          [](CLinesPiece& piece, CTokenizer& tokenizer) {
            if (!CTable::readRowCells(tokenizer, 0, 1, piece.node, piece.other)) return false;
            piece.rows += std::to_string(tokenizer.lineNumber()) + piece.node + ";";
            return true;
          },
          [&](CLinesPiece& piece) { inPieces += piece.rows; });
    } catch (const nsp_exception& failure) {
      // A piece's failure is raised after the piece was consumed, so the message lands behind the
      // rows read before it, just as with one reader.
      inPieces += failure.what();
    }
    EXPECT_EQ(inPieces, oneReader);
    // Guards the cases themselves: the limit must be hit in every one but the last, or equal
    // results would prove little.
    EXPECT_EQ(oneReader.find("holds a field of more than 500 bytes") != std::string::npos,
              std::string_view(c.name) != "in no row");
  }
}

// A table that reads once (a pipe, standard input) is held whole, and that
// copy is cut into pieces for the threads exactly as the file would be.
TEST_F(TableTest, ATableReadOnceIsCutIntoPiecesLikeAFile) {
  std::string content = "source,target\n";
  for (int row = 0; row < 2000; ++row) content += "n" + std::to_string(row) + ",n" + std::to_string(row + 1) + "\n";
  writeFile(path_, content);
  const std::string pipe = dir_.file("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Opening a named pipe for writing waits until a reader opens it, so the writer needs its own
  // thread while loadColumnNames reads.
  std::thread writer([&] { writeFile(pipe, content); });
  CTable once(pipe);
  once.loadColumnNames();
  writer.join();
  CTable file(path_);
  file.loadColumnNames();
  // From here the passes and the cutting use the copy in memory; the pipe is not read again.
  ASSERT_TRUE(once.readsCopy());
  EXPECT_EQ(once.columnNames, file.columnNames);

  CWorkerPool pool(4);
  const CTableCut sizes{1, 1024};
  const std::unique_ptr<CTablePieces> fromCopy = CTablePieces::cut(once, pool, sizes);
  const std::unique_ptr<CTablePieces> fromFile = CTablePieces::cut(file, pool, sizes);
  ASSERT_NE(fromCopy, nullptr);
  ASSERT_NE(fromFile, nullptr);
  EXPECT_GT(fromCopy->pieceCount(), 1u);
  EXPECT_EQ(fromCopy->pieceCount(), fromFile->pieceCount());
  EXPECT_EQ(fromCopy->tableBytes(), content.size());
  EXPECT_EQ(fromCopy->rowsStart(), fromFile->rowsStart());
  // Cuts depend only on the bytes, the start of the rows and the piece size, so the two sources
  // must agree on every position.
  for (std::size_t i = 0; i < fromCopy->pieceCount(); ++i) EXPECT_EQ(fromCopy->cutAt(i), fromFile->cutAt(i)) << i;
}
