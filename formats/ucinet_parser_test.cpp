/*
 * Builds UCINET pairs byte by byte in a temporary folder, runs the parser on them and compares
 * header fields, graph sizes and edge lists with expected values, or the message raised with the
 * exact text expected. The byte builder is separate from the code under test, so a layout mistake
 * shared by reader and writer would still show. The fixture supplies the folder, the base name and
 * one parser that is reused within a test, so later reads must replace what earlier ones left. The
 * last group reads sample pairs from a peers' folder and checks them against a table of known
 * contents.
 */
#include "formats/ucinet_parser.h"

#include <bit>
#include <filesystem>
#include <thread>

#include "base/test_support.h"
#include "base/text.h"
#include "model/graph_test_support.h"

using tabulink_testing::peerPath;
using tabulink_testing::readFile;
using tabulink_testing::TempDir;
using tabulink_testing::writeFile;

using tabulink_testing::dimensionsOf;
using tabulink_testing::edgesOf;
using tabulink_testing::joined;

namespace {

// Little-endian bytes, built field by field.
class CBytes {
public:
  // Keeps the low eight bits, so -1 and 0xFF give the same byte and signed and unsigned cells can
  // be written alike.
  CBytes& u8(int value) {
    bytes_ += static_cast<char>(value & 0xFF);
    return *this;
  }
  // Low byte first. The right shift keeps the sign, so -3 becomes FD FF, the two's complement form
  // a signed reader expects.
  CBytes& i16(int value) { return u8(value).u8(value >> 8); }
  // Takes 64 bits so that both negative numbers and full unsigned 32-bit patterns, such as those
  // f32 passes, arrive unchanged. -5 splits into FFFB and then FFFF.
  CBytes& i32(std::int64_t value) {
    return i16(static_cast<int>(value & 0xFFFF)).i16(static_cast<int>((value >> 16) & 0xFFFF));
  }
  CBytes& f32(float value) { return i32(std::bit_cast<std::uint32_t>(value)); }
  // Writes the low half of the bit pattern first. 0.25 is 3FD0000000000000, so four zero bytes
  // come before 00 00 D0 3F.
  CBytes& f64(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return i32(static_cast<std::int64_t>(bits & 0xFFFFFFFF)).i32(static_cast<std::int64_t>(bits >> 32));
  }
  // Appends raw bytes without a length. A plain literal ends at its first zero byte when it
  // becomes a string_view, so text with embedded zeros must come as a std::string built with an
  // explicit size.
  CBytes& text(std::string_view text) {
    bytes_ += text;
    return *this;
  }
  // A label of the 16-bit-length kinds: its byte count, then the bytes.
  CBytes& label(std::string_view text) { return i16(static_cast<int>(text.size())).text(text); }
  // The opening "DATE:" with zero date fields and the given version.
  CBytes& date(int version) { return u8(5).text("DATE:").i16(0).i16(0).i16(0).i16(0).i16(version); }
  // The length byte is fixed at 5, so a tag passed here must have five characters. Unlike the
  // DATE: form, callers follow this opening with 32-bit dimensions.
  CBytes& v6404(std::string_view tag = "V6404") { return u8(5).text(tag).i16(16).i16(4).i16(21).i16(5).i16(3); }
  const std::string& str() const { return bytes_; }

private:
  std::string bytes_;
};

// The header of a rows x columns matrix of the given data type, with no labels.
CBytes plainHeader(int dataType, int rows, int columns) {
  // Columns come before rows in the file, the reverse of the parameter order: plainHeader(7, 2, 3)
  // stores 3 and then 2. The three closing zero bytes are an empty title and the flags saying that
  // neither columns nor rows have labels.
  CBytes header;
  header.date(2).u8(dataType).i16(2).i16(columns).i16(rows).u8(0).u8(0).u8(0);
  return header;
}

// GoogleTest makes a new fixture for each test, so the folder and the parser are never shared
// between tests.
class UcinetTest : public ::testing::Test {
protected:
  std::string base() const { return dir_.file("net"); }

  // Uses the lower-case extensions. Tests that loop over cases call it again to replace the pair
  // under the same base name.
  void writePair(const CBytes& header, const CBytes& data) const {
    writeFile(base() + ".##h", header.str());
    writeFile(base() + ".##d", data.str());
  }

  // Returns the fixture's own parser, not a copy, so the next parse changes what an earlier
  // reference shows.
  CGraphParserUcinet<CGraph>& parse(const CGraphDescriptor& descriptor = CGraphDescriptor()) {
    parser_.parseFile(base(), descriptor);
    return parser_;
  }

  TempDir dir_;
  CGraphParserUcinet<CGraph> parser_;
};

}  // namespace

TEST_F(UcinetTest, WritesTheTwentySixByteHeaderAndFloatCells) {
  CGraph graph;
  graph.resize(3, 4);
  graph.setEdge(0, 1, CAttributeEdge<float>(1.5f));
  graph.setEdge(2, 3, CAttributeEdge<float>(-2.0f));
  parser_.writeFiles(base() + ".##h", graph);

  // The size of 26 must be given because the literal contains zero bytes. The pieces stay separate
  // because a hex escape takes in following hex digits: "\x05" joined to "DATE:" would swallow the
  // D and the A. By field the bytes add up as 1 + 5 + 8 + 2 + 1 + 2 + 2 + 2 + 1 + 2, with 4
  // columns ahead of 3 rows.
  const std::string header(
      "\x05"
      "DATE:"
      "\0\0\0\0\0\0\0\0"
      "\x02\0"
      "\x07"
      "\x02\0"
      "\x04\0"
      "\x03\0"
      "\0"
      "\0\0",
      26);
  EXPECT_EQ(readFile(base() + ".##h"), header);
  CBytes data;
  // Cells run row by row, at row * 4 + column: edge (0,1) is cell 1 and edge (2,3) is cell 2 * 4 +
  // 3 = 11. Absent edges are written as zero.
  for (int i = 0; i < 12; ++i) data.f32(i == 1 ? 1.5f : i == 11 ? -2.0f : 0.0f);
  EXPECT_EQ(readFile(base() + ".##d"), data.str());
  // Just the pair may remain: no temporary file, and no second extension added to the name that
  // was passed with .##h.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);
}

TEST_F(UcinetTest, WrittenPairsReadBackTheSame) {
  CGraph graph;
  // A size with unequal sides, so that swapping rows and columns in either direction would show.
  // The value 1e30 is large but below the limit of 1e37 above which a cell counts as missing.
  graph.resize(4, 3);
  graph.setEdge(0, 0, CAttributeEdge<float>(0.125f));
  graph.setEdge(3, 2, CAttributeEdge<float>(-7.0f));
  graph.setEdge(1, 2, CAttributeEdge<float>(1e30f));
  parser_.writeFiles(base(), graph);

  parse(CGraphDescriptor("agent", "task", "g"));
  EXPECT_EQ(parser_.header.opening, UcinetOpening::kDate);
  EXPECT_EQ(parser_.header.version, 2);
  EXPECT_EQ(parser_.header.rowCount, 4);
  EXPECT_EQ(parser_.header.columnCount, 3);
  EXPECT_EQ(parser_.header.levelCount, 1);
  ASSERT_EQ(parser_.graphs.size(), 1u);
  EXPECT_EQ(dimensionsOf(parser_.graphs[0]), "4x3");
  EXPECT_EQ(edgesOf(parser_.graphs[0]), edgesOf(graph));
  // With no level label in the file, the id of the default descriptor stays.
  EXPECT_EQ(parser_.graphs[0].descriptor.fullText(), "agent x task : g");
}

TEST_F(UcinetTest, FindsThePairByAnyOfItsNamesAndInUpperCase) {
  writePair(plainHeader(7, 1, 1), CBytes().f32(3.0f));
  for (const char* name : {"net", "net.##h", "net.##H", "net.##d", "net.##D"}) {
    SCOPED_TRACE(name);
    parser_.parseFile(dir_.file(name), CGraphDescriptor());
    ASSERT_EQ(parser_.graphs.size(), 1u);
    EXPECT_EQ(edgesOf(parser_.graphs[0]), "(0,0)=3");
  }

  // Only the upper-case names are left now, so this read depends on the fallback.
  std::filesystem::rename(base() + ".##h", base() + ".##H");
  std::filesystem::rename(base() + ".##d", base() + ".##D");
  parse();
  ASSERT_EQ(parser_.graphs.size(), 1u);
  EXPECT_EQ(edgesOf(parser_.graphs[0]), "(0,0)=3");

  // The data file goes first, so this failure arises after the header has opened. Once the header
  // is gone too, the same message comes from the first step.
  std::filesystem::remove(base() + ".##D");
  EXPECT_NSP(parse(), "Could not open the file");
  std::filesystem::remove(base() + ".##H");
  EXPECT_NSP(parse(), "Could not open the file");
}

TEST_F(UcinetTest, ReadsOneGraphPerLevelNamedByItsLabel) {
  CBytes header;
  // The dimensions are columns, rows and levels. A third dimension adds a third label flag after
  // those for columns and rows, and here only that one is set, so the two labels belong to the
  // levels.
  header.date(2).u8(7).i16(3).i16(5).i16(5).i16(2).u8(0).u8(0).u8(0).u8(1).label("a").label("b");
  CBytes data;
  // A level takes 25 cells. Cell 7 is 1 * 5 + 2, which is (1,2) of the first level, and cell 49 is
  // 25 + 4 * 5 + 4, which is (4,4) of the second.
  for (int cell = 0; cell < 50; ++cell) data.f32(cell == 7 ? 1.0f : cell == 25 + 24 ? 2.0f : 0.0f);
  writePair(header, data);

  parse(CGraphDescriptor("agent", "agent", "default"));
  ASSERT_EQ(parser_.graphs.size(), 2u);
  EXPECT_EQ(parser_.graphs[0].descriptor.fullText(), "agent x agent : a");
  EXPECT_EQ(parser_.graphs[1].descriptor.fullText(), "agent x agent : b");
  EXPECT_EQ(dimensionsOf(parser_.graphs[1]), "5x5");
  EXPECT_EQ(edgesOf(parser_.graphs[0]), "(1,2)=1");
  EXPECT_EQ(edgesOf(parser_.graphs[1]), "(4,4)=2");
}

TEST_F(UcinetTest, ZeroLevelsGiveNoGraph) {
  CBytes header;
  // A third dimension of 0 is kept as zero levels, whereas a header of two dimensions counts as
  // one level. 2 x 2 x 0 cells need no bytes, so the empty data file is long enough.
  header.date(2).u8(7).i16(3).i16(2).i16(2).i16(0).u8(0).u8(0).u8(0).u8(0);
  writePair(header, CBytes());
  parse();
  EXPECT_EQ(parser_.header.levelCount, 0);
  EXPECT_TRUE(parser_.graphs.empty());
}

TEST_F(UcinetTest, ReadsEveryDataTypeWithItsWidthAndSign) {
  struct Case {
    int dataType;
    CBytes cells;  // two cells
    const char* edges;
  };
  // Types 1 and 3 get the same bytes, as do the first cells of types 4 and 5, so only the sign
  // handling can tell 255 from -1 and 65535 from -1. A zero cell gives no edge, and neither does
  // NaN or a value above 1e37, such as 2e37 or 1e38, while 1e37 itself is kept. The limit works
  // only upwards: positive infinity counts as missing, but negative infinity becomes the lowest
  // float.
  const Case cases[] = {
      {1, CBytes().u8(0xFF).u8(7), "(0,0)=255 (0,1)=7"},
      {3, CBytes().u8(0xFF).u8(7), "(0,0)=-1 (0,1)=7"},
      {4, CBytes().i16(0xFFFF).i16(0), "(0,0)=65535"},
      {5, CBytes().i16(0xFFFF).i16(300), "(0,0)=-1 (0,1)=300"},
      {6, CBytes().i32(-5).i32(100000), "(0,0)=-5 (0,1)=100000"},
      {17, CBytes().i32(0).i32(-70000), "(0,1)=-70000"},
      {7, CBytes().f32(2e37f).f32(-3.5f), "(0,1)=-3.5"},
      {7, CBytes().f32(std::numeric_limits<float>::quiet_NaN()).f32(1e37f), "(0,1)=1e+037"},
      {9, CBytes().f64(0.25).f64(1e38), "(0,0)=0.25"},
      // Beyond a float's range: the largest float of that sign, never an
      // infinity that no text format reads back.
      {7, CBytes().f32(-std::numeric_limits<float>::infinity()).f32(std::numeric_limits<float>::infinity()),
       "(0,0)=-3.40282e+038"},
      {9, CBytes().f64(-1e40).f64(-1e300), "(0,0)=-3.40282e+038 (0,1)=-3.40282e+038"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataType);
    writePair(plainHeader(c.dataType, 1, 2), c.cells);
    parse();
    ASSERT_EQ(parser_.graphs.size(), 1u);
    EXPECT_EQ(dimensionsOf(parser_.graphs[0]), "1x2");
    EXPECT_EQ(edgesOf(parser_.graphs[0]), c.edges);
  }

  // A type without cells to read: an empty graph, whatever the data file holds.
  writePair(plainHeader(2, 3, 3), CBytes());
  parse();
  ASSERT_EQ(parser_.graphs.size(), 1u);
  // The declared 3 x 3 is not carried over to the graph, yet the level still yields one.
  EXPECT_EQ(dimensionsOf(parser_.graphs[0]), "0x0");
}

TEST_F(UcinetTest, ReadsLabelsOfEveryHeaderVersion) {
  struct Case {
    const char* name;
    CBytes header;
    UcinetOpening opening;
    const char* columns;
    const char* rows;
  };
  // A one-byte length followed by a field of nine bytes, padded with zeros when the label is
  // shorter.
  const std::string fixed10 = std::string(
      "\x02"
      "ab\0\0\0\0\0\0\0",
      10);
  // The longest label this form can hold. It fills the field with no zero to end it, so the length
  // byte has to be used.
  const std::string fixed10Full = std::string(
      "\x09"
      "123456789",
      10);
  // The wider form, a length byte and 19 bytes. Leftover bytes after the label must not become
  // part of it, so the expected text is just x.
  const std::string fixed20 = std::string(
      "\x01"
      "x\0junk\0\0\0\0\0\0\0\0\0\0\0\0\0\0",
      20);
  // The opening and version decide how labels are stored: fixed fields of 10 bytes without an
  // opening, fixed fields of 20 in version 1, a 16-bit byte count in version 2, and the same count
  // with UTF-16LE text in version 3 and the V64 forms. Labels arrive as UTF-8: the unit 00E9
  // becomes C3 A9, and the pair D83D DE00 becomes the four bytes F0 9F 98 80. A lone D800 turns
  // into the replacement character EF BF BD without consuming the b after it.
  const Case cases[] = {
      {"oldest, no opening", CBytes().u8(7).i16(2).i16(2).i16(1).u8(0).u8(1).u8(0).text(fixed10).text(fixed10Full),
       UcinetOpening::kNone, "ab|123456789", ""},
      {"version 1", CBytes().date(1).u8(7).i16(2).i16(1).i16(1).u8(0).u8(1).u8(1).text(fixed20).text(fixed20),
       UcinetOpening::kDate, "x", "x"},
      {"version 3, UTF-16",
       CBytes()
           .date(3)
           .u8(7)
           .i16(2)
           .i16(1)
           .i16(1)
           .u8(0)
           .u8(1)
           .u8(1)
           .label(std::string("A\0", 2))
           .label(std::string("\xE9\0", 2)),
       UcinetOpening::kDate, "A", "\xC3\xA9"},
      {"V6404, UTF-16 with a pair and a lone surrogate",
       CBytes()
           .v6404()
           .u8(7)
           .i16(2)
           .i32(1)
           .i32(1)
           .u8(0)
           .u8(1)
           .u8(1)
           .label(std::string("\x3D\xD8\x00\xDE", 4))
           .label(std::string("\x00\xD8"
                              "b\0",
                              4)),
       UcinetOpening::kV6404, "\xF0\x9F\x98\x80",
       "\xEF\xBF\xBD"
       "b"},
      {"V6405 with its trailer",
       CBytes().v6404("V6405").u8(7).i16(2).i32(1).i32(1).u8(0).u8(1).u8(0).label(std::string("C\0", 2)).u8(0),
       UcinetOpening::kV6405, "C", ""},
      {"further dimensions' labels are dropped",
       CBytes()
           .date(2)
           .u8(7)
           .i16(4)
           .i16(1)
           .i16(1)
           .i16(1)
           .i16(2)
           .u8(0)
           .u8(1)
           .u8(0)
           .u8(0)
           .u8(1)
           .label("c")
           .label("p")
           .label("q"),
       UcinetOpening::kDate, "c", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same two cells serve each case. The first header needs both, while the 1 x 1 ones need
    // four bytes, so this also shows that a data file longer than required is accepted.
    writePair(c.header, CBytes().f32(1.0f).f32(0.0f));
    parse();
    EXPECT_EQ(parser_.header.opening, c.opening);
    EXPECT_EQ(joined(parser_.header.columnLabels), c.columns);
    EXPECT_EQ(joined(parser_.header.rowLabels), c.rows);
    ASSERT_EQ(parser_.graphs.size(), 1u);
    EXPECT_EQ(edgesOf(parser_.graphs[0]), "(0,0)=1");
  }
}

TEST_F(UcinetTest, RefusesHeadersThatWouldReadBeyondTheirBuffers) {
  const std::string name = base() + ".##h";
  const std::string prefix = "Invalid UCINET header file " + name + ": ";
  // Lengths and counts sit just outside their limits, such as 128 against 127 and 1024 against
  // 1023. Messages number dimensions in file order, so dimension 1 is the columns and dimension 3
  // the levels. Two sides of 2000000000 make 4e18 cells, which at four bytes each exceed a signed
  // 64-bit count. The header with 32768 levels declares no cells at all, so the size of the data
  // file cannot limit it and the level bound has to. The final cases stop within different parts
  // of the header.
  const std::pair<CBytes, std::string> cases[] = {
      {CBytes().date(2).u8(7).i16(1).i16(2), "a dimension count of 1 (at least 2)"},
      {CBytes().date(2).u8(7).i16(-3), "a dimension count of -3 (at least 2)"},
      {CBytes().u8(0x80).text("DATE:"), "a tag length of 128 (at most 127)"},
      {CBytes().date(2).u8(7).i16(2).i16(1).i16(1).u8(0xC8), "a title length of 200 (at most 127)"},
      {CBytes().date(2).u8(7).i16(2).i16(1).i16(1).u8(0).u8(1).u8(0).i16(-1), "a label length of -1 (0 to 1023)"},
      {CBytes().date(2).u8(7).i16(2).i16(1).i16(1).u8(0).u8(1).u8(0).i16(1024), "a label length of 1024 (0 to 1023)"},
      {CBytes().date(2).u8(7).i16(3).i16(1).i16(1).i16(-1).u8(0).u8(0).u8(0).u8(0), "dimension 3 is negative (-1)"},
      {CBytes().date(2).u8(7).i16(2).i16(-2).i16(1).u8(0).u8(0).u8(0), "dimension 1 is negative (-2)"},
      {CBytes().v6404().u8(7).i16(3).i32(2000000000).i32(2000000000).i32(1).u8(0).u8(0).u8(0).u8(0),
       "dimensions of 2000000000 columns, 2000000000 rows and 1 levels are beyond what can be read"},
      {CBytes().v6404().u8(7).i16(3).i32(0).i32(0).i32(32768).u8(0).u8(0).u8(0).u8(0),
       "dimensions of 0 columns, 0 rows and 32768 levels are beyond what can be read"},
      {CBytes(), "it ends early"},
      // A tag that is none of the known ones: an old header, whose dimensions then run out.
      {CBytes().u8(5).text("DATX:").i16(0).i16(0), "it ends early"},
      {CBytes().date(2).u8(7).i16(2).i16(3), "it ends early"},
      {CBytes().date(2).u8(7).i16(2).i16(1).i16(1).u8(9).text("short"), "it ends early"},
      {CBytes().date(2).u8(7).i16(2).i16(2).i16(1).u8(0).u8(1).u8(0).label("a").i16(5).text("b"), "it ends early"},
  };
  // Loading through the graph itself must be all or nothing: after each refusal this one still has
  // its earlier id and size.
  CGraph kept;
  kept.descriptor.id = "kept";
  kept.resize(1, 1);
  for (const auto& [header, detail] : cases) {
    SCOPED_TRACE(detail);
    writePair(header, CBytes().f32(1.0f).f32(1.0f).f32(1.0f).f32(1.0f));
    EXPECT_NSP(parse(), prefix + detail);
    EXPECT_TRUE(parser_.graphs.empty());
    EXPECT_NSP(kept.load(base(), GRAPH_FILE_UCINET), prefix + detail);
    EXPECT_EQ(kept.id(), "kept");
    EXPECT_EQ(dimensionsOf(kept), "1x1");
  }
  // The largest level count of the format still reads.
  writePair(CBytes().date(2).u8(7).i16(3).i16(0).i16(0).i16(32767).u8(0).u8(0).u8(0).u8(0), CBytes());
  // Levels of 0 x 0 need no cells, so an empty data file is enough for 32767 graphs.
  EXPECT_EQ(parse().graphs.size(), 32767u);
}

TEST_F(UcinetTest, RefusesADataFileShorterThanItsHeader) {
  CBytes data;
  for (int i = 0; i < 5; ++i) data.f32(1.0f);
  // 2 x 3 floats need 24 bytes and the five cells give 20.
  writePair(plainHeader(7, 2, 3), data);
  const std::string message =
      "The UCINET data file " + base() + ".##d is shorter than its header declares: 24 bytes expected, 20 found";
  EXPECT_NSP(parse(), message);
  EXPECT_TRUE(parser_.graphs.empty());

  // Two levels, the second one short.
  CBytes header;
  // Two levels of 2 x 2 one-byte cells need 8 bytes. The first level is complete, yet the read
  // fails as a whole, and the message counts bytes over the entire file, not per level.
  header.date(2).u8(1).i16(3).i16(2).i16(2).i16(2).u8(0).u8(0).u8(0).u8(0);
  writePair(header, CBytes().u8(1).u8(1).u8(1).u8(1).u8(1).u8(1).u8(1));
  EXPECT_NSP(parse(),
             "The UCINET data file " + base() + ".##d is shorter than its header declares: 8 bytes expected, 7 found");
}

// Every buffer is the parser's own, so reads may run side by side.
TEST_F(UcinetTest, ParsersReadSideBySide) {
  const std::string other = dir_.file("other");
  CBytes header;
  header.date(2).u8(7).i16(2).i16(2).i16(2).u8(0).u8(1).u8(1).label("left").label("l2").label("r1").label("r2");
  CBytes data;
  data.f32(1.0f).f32(0.0f).f32(0.0f).f32(2.0f);
  writePair(header, data);
  CBytes otherHeader;
  // Differs from the first pair in opening, dimension width, cell type and label encoding, so
  // state shared between the two readers would be likely to spoil one of the results. The label of
  // length zero keeps its place as an empty entry, hence the expected "xyz||w".
  otherHeader.v6404()
      .u8(1)
      .i16(2)
      .i32(3)
      .i32(1)
      .u8(0)
      .u8(1)
      .u8(0)
      .label(std::string("x\0y\0z\0", 6))
      .label("")
      .label(std::string("w\0", 2));
  writeFile(other + ".##h", otherHeader.str());
  writeFile(other + ".##d", CBytes().u8(0).u8(9).u8(0).str());

  // Returns a verdict in place of checking inside the thread, so the expectations run on the main
  // thread. A new parser each round means the threads share no parser object, and 200 rounds make
  // it likely that they overlap.
  const auto readRepeatedly = [](const std::string& name, const std::string& labels, const std::string& edges) {
    for (int i = 0; i < 200; ++i) {
      CGraphParserUcinet<CGraph> parser;
      parser.parseFile(name, CGraphDescriptor());
      if (joined(parser.header.columnLabels) != labels || edgesOf(parser.graphs.at(0)) != edges) return false;
    }
    return true;
  };
  // Each thread writes only its own flag, and the flags are read after both joins, so the accesses
  // do not race.
  bool firstOk = false;
  bool secondOk = false;
  std::thread first([&] { firstOk = readRepeatedly(base(), "left|l2", "(0,0)=1 (1,1)=2"); });
  std::thread second([&] { secondOk = readRepeatedly(other, "xyz||w", "(0,1)=9"); });
  first.join();
  second.join();
  EXPECT_TRUE(firstOk);
  EXPECT_TRUE(secondOk);
}

TEST_F(UcinetTest, RefusesGraphsTooLargeForTheHeaderAndKeepsTheEarlierPair) {
  writePair(plainHeader(7, 1, 1), CBytes().f32(4.0f));
  const std::string earlierHeader = readFile(base() + ".##h");
  // Each size breaks the limit on one side only, so rows and columns are both shown to be checked.
  // 32768 is the first value that a signed 16-bit dimension cannot hold.
  for (const auto& [rows, columns] : {std::pair{32768, 1}, std::pair{1, 40000}}) {
    CGraph graph;
    graph.resize(rows, columns);
    EXPECT_NSP(parser_.writeFiles(base(), graph), "The graph is too large for a UCINET file: " + intToText(rows) +
                                                      " rows and " + intToText(columns) +
                                                      " columns, where a header holds at most 32767 of each");
  }
  EXPECT_EQ(readFile(base() + ".##h"), earlierHeader);
  EXPECT_EQ(readFile(base() + ".##d"), CBytes().f32(4.0f).str());
  // A refused write leaves no temporary file beside the earlier pair.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);

  // The largest row count allowed, which replaces the earlier pair and reads back without
  // wrapping.
  CGraph largest;
  largest.resize(32767, 1);
  parser_.writeFiles(base(), largest);
  EXPECT_EQ(parse().header.rowCount, 32767);
}

TEST_F(UcinetTest, ReportsAHeaderFileThatCannotBeCreated) {
  // The folder "absent" does not exist, so neither file can be made. The caller names the .##d
  // file but the message names the .##h one, which shows that the name is reduced to its base and
  // the header is opened first.
  const std::string missing = dir_.file("absent/net");
  CGraph graph;
  graph.resize(1, 1);
  EXPECT_NSP(parser_.writeFiles(missing + ".##d", graph), "Could not open header file: " + missing + ".##h");
  EXPECT_FALSE(std::filesystem::exists(missing + ".##d"));
}

// A data file that cannot be made (a folder holds its name) fails the save
// before the header is touched: the pair on disk still reads.
TEST_F(UcinetTest, ADataFileThatCannotBeMadeKeepsTheEarlierHeader) {
  std::filesystem::create_directory(base() + ".##d");
  // Not a valid header, only bytes to compare afterwards, since the writer does not need to read
  // what it replaces.
  writeFile(base() + ".##h", "OLD");
  CGraph graph;
  graph.resize(1, 1);
  EXPECT_NSP(parser_.writeFiles(base() + ".##h", graph), "Could not open data file: " + base() + ".##d");
  EXPECT_EQ(readFile(base() + ".##h"), "OLD");
  EXPECT_TRUE(std::filesystem::is_directory(base() + ".##d"));
  // The folder and the old header are the two entries, so the header prepared for the failed save
  // has been removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);
}

namespace {

// What one sample pair should contain. An empty string for the column or level labels means that
// none are expected.
struct CPeerPair {
  const char* file;
  UcinetOpening opening;
  int rows;
  int columns;
  int levels;
  const char* title;
  const char* firstColumnLabels;  // the first three, or empty
  const char* levelLabels;
  // Must have one entry per level, because the test indexes it by level.
  std::vector<std::int64_t> edgesPerLevel;
  // Taken over all levels of the pair together, not per level.
  float largest;
};

}  // namespace

// Each pair reads into what the peers' README says it holds.
TEST(UcinetPeers, ReadEveryPairWithItsDataFile) {
  const std::vector<CPeerPair> pairs = {
      {"campnet2", UcinetOpening::kDate, 18, 18, 1, "", "HOLLY|BRAZEY|CAROL", "", {54}, 1},
      {"campnet-6404", UcinetOpening::kV6404, 18, 18, 1, "", "HOLLY|BRAZEY|CAROL", "", {54}, 1},
      {"Camp92_6404",
       UcinetOpening::kV6404,
       18,
       18,
       2,
       "Camp92 Weeks 2 and 3 rank order of amount of interaction",
       "HOLLY|BRAZEY|CAROL",
       "Week_2|Week_3",
       {306, 306},
       17},
      {"ZACKAR-ZACHE-6404", UcinetOpening::kV6404, 34, 34, 1, "", "", "ZACHE", {156}, 1},
      {"steve-6404", UcinetOpening::kV6404, 41, 41, 1, "", "147DW|aeieducation|anthonycody", "", {186}, 73},
      {"test-5", UcinetOpening::kV6404, 5, 5, 1, "", "A|B|C", "", {10}, 1},
      {"test-6", UcinetOpening::kV6404, 6, 6, 1, "", "A|B|C", "", {12}, 1},
      {"test-7", UcinetOpening::kV6404, 7, 7, 1, "", "A|B|C", "", {14}, 1},
  };
  for (const CPeerPair& pair : pairs) {
    SCOPED_TRACE(pair.file);
    const std::string path = peerPath(std::string("ucinet/rucinet/") + pair.file + ".##h");
    // Comes before the parse, which would raise an error for a file that is not there.
    SKIP_WITHOUT_PEERS(path);
    CGraphParserUcinet<CGraph> parser;
    parser.parseFile(path, CGraphDescriptor());
    const UcinetHeader& header = parser.header;
    EXPECT_EQ(header.opening, pair.opening);
    EXPECT_EQ(header.dataType, kUcinetFloat32);
    EXPECT_EQ(header.rowCount, pair.rows);
    EXPECT_EQ(header.columnCount, pair.columns);
    EXPECT_EQ(header.levelCount, pair.levels);
    EXPECT_EQ(header.title, pair.title);
    const bool labelled = *pair.firstColumnLabels != '\0';
    EXPECT_EQ(header.columnLabels.size(), labelled ? static_cast<std::size_t>(pair.columns) : 0u);
    // These are square matrices with the same names on both sides. The comparison also holds for
    // the pair without labels, where both lists are empty.
    EXPECT_EQ(header.rowLabels, header.columnLabels);
    if (labelled) {
      // Taking the first three needs at least that many labels. The smallest labelled pair in the
      // table has five columns.
      EXPECT_EQ(joined(std::vector<std::string>(header.columnLabels.begin(), header.columnLabels.begin() + 3)),
                pair.firstColumnLabels);
    }
    EXPECT_EQ(joined(header.levelLabels), pair.levelLabels);
    // Stops the test on a wrong count, so that the loop below cannot index past the end of
    // edgesPerLevel.
    ASSERT_EQ(parser.graphs.size(), static_cast<std::size_t>(pair.levels));
    // Starting from zero works because the largest value expected of each pair is positive.
    float largest = 0;
    for (std::size_t level = 0; level < parser.graphs.size(); ++level) {
      const CGraph& graph = parser.graphs[level];
      EXPECT_EQ(dimensionsOf(graph), intToText(pair.rows) + "x" + intToText(pair.columns));
      EXPECT_EQ(graph.edgeCount(), pair.edgesPerLevel[level]);
      for (std::int32_t i = 0; i < graph.rowCount(); ++i) {
        for (const auto& entry : graph.row(i)) largest = std::max(largest, entry.value);
      }
    }
    EXPECT_EQ(largest, pair.largest);
  }
}

TEST(UcinetPeers, OldAndNewHeadersOfOneNetworkAgree) {
  const std::string oldHeader = peerPath("ucinet/rucinet/campnet2.##h");
  const std::string newHeader = peerPath("ucinet/rucinet/campnet-6404.##h");
  SKIP_WITHOUT_PEERS(oldHeader);
  SKIP_WITHOUT_PEERS(newHeader);
  CGraphParserUcinet<CGraph> older;
  older.parseFile(oldHeader, CGraphDescriptor());
  CGraphParserUcinet<CGraph> newer;
  newer.parseFile(newHeader, CGraphDescriptor());
  EXPECT_EQ(older.header.columnLabels, newer.header.columnLabels);
  EXPECT_EQ(older.header.rowLabels, newer.header.rowLabels);
  // Thirty characters cover exactly the first six names and the five separators between them.
  EXPECT_EQ(joined(older.header.columnLabels).substr(0, 30), "HOLLY|BRAZEY|CAROL|PAM|PAT|JEN");
  EXPECT_EQ(older.header.version, 2);
  // The extra parentheses keep the commas inside the braces from being taken as separators between
  // macro arguments.
  EXPECT_EQ(older.header.dateFields, (std::array<std::int16_t, 4>{5, 5, 17, 3}));
  EXPECT_TRUE(newer.header.levelLabelsFlag);
  // The flag is set but the stored label is blank, so the list holds one empty entry and is not
  // itself empty.
  EXPECT_EQ(newer.header.levelLabels, std::vector<std::string>{""});
  EXPECT_EQ(edgesOf(older.graphs.at(0)), edgesOf(newer.graphs.at(0)));
}

TEST(UcinetPeers, AHeaderWithoutItsDataFileDoesNotOpen) {
  const std::string path = peerPath("ucinet/manynet/ucinettest1.##h");
  SKIP_WITHOUT_PEERS(path);
  CGraphParserUcinet<CGraph> parser;
  EXPECT_NSP(parser.parseFile(path, CGraphDescriptor()), "Could not open the file");
  // The header is read before the data file is opened, so its contents remain available after the
  // failure, while no graph does.
  EXPECT_EQ(joined(parser.header.levelLabels), "ZACHE");
  EXPECT_TRUE(parser.graphs.empty());
}
