#include "base/tokenizer.h"

#include <random>
#include <sstream>

#include "base/failing_file_system.h"
#include "base/test_support.h"

using namespace std::literals;

namespace {

struct Field {
  std::string text;
  int number;
};

// Every token of every line with its field number, as the table readers number them.
std::vector<std::vector<Field>> split(std::string_view input, std::string_view delimiters, bool doubledQuotes = false) {
  CTokenizer tokenizer(CTokenizer::Text{input});
  tokenizer.setDelimiters(delimiters);
  tokenizer.setDoubledQuotes(doubledQuotes);
  std::vector<std::vector<Field>> lines;
  for (auto token = tokenizer.firstToken(); token; token = tokenizer.firstToken()) {
    auto& line = lines.emplace_back();
    for (int field = 0; token; token = tokenizer.nextToken(), ++field) {
      field += tokenizer.skippedDelimiters();
      line.push_back({std::string(*token), field});
    }
  }
  return lines;
}

std::string show(const std::vector<std::vector<Field>>& lines) {
  std::string out;
  for (const auto& line : lines) {
    for (const auto& field : line) out += "[" + field.text + "]" + std::to_string(field.number);
    out += "|";
  }
  return out;
}

}  // namespace

TEST(Tokenizer, SplitsAndNumbersFields) {
  struct Case {
    std::string_view input;
    const char* delimiters;
    bool doubled;
    const char* expected;
  } cases[] = {
      {"a,,b", ",", false, "[a]0[b]2|"},
      {",y", ",", false, "[y]1|"},
      {"\"x,y\",z", ",", false, "[x,y]0[z]1|"},
      {"\"ab\"x,y", ",", false, "[ab]0[y]2|"},  // the byte after a closing quote goes with it
      {"'a,b',c", ",", false, "[a,b]0[c]1|"},
      {"\"it's\",b", ",", false, "[it's]0[b]1|"},
      {"x\"y,z'", ",", false, "[x\"y]0[z']1|"},
      {"a,\"\",c", ",", false, "[a]0[]1[c]2|"},  // an empty quoted field consumes its delimiter too
      {"\n,,,\n \t \nq", ", \t\n\r", false, "[q]0|"},
      {" \t ", ",", false, "[ \t ]0|"},
      {" \t ", ", \t\n\r", false, ""},
      {"a\r\nb\r\n", ",", false, "[a]0|[b]0|"},
      {"a\rb\n", ",", false, "[a\rb]0|"},  // a lone carriage return stays in the line
      {"\xEF\xBB\xBFname,x", ",", false, "[name]0[x]1|"},
      {"a\nb", ",", false, "[a]0|[b]0|"},  // no final line feed
      {"ab\0cd,e"sv, ",", false, "[ab]0|"},
      {"\"6\"\" ruler\",b", ",", true, "[6\" ruler]0[b]1|"},
      {"\"ha \"\"ha\"\" ha\",\"\"\"\"\"\"", ",", true, "[ha \"ha\" ha]0[\"\"]1|"},
      {"\"\",x", ",", true, "[]0[x]1|"},
      {"\"6\"\" ruler\",b", ",", false, "[6]0[ ruler\"]1[b]2|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(show(split(c.input, c.delimiters, c.doubled)), c.expected);
  }
}

// With one delimiter the tokenizer looks for it eight bytes at a time; with
// a second that never occurs it goes byte by byte. Both must split alike,
// wherever the delimiters fall against the words.
TEST(Tokenizer, ASoleDelimiterSplitsAsASetOfTwo) {
  constexpr std::string_view kAlphabet = "abcdefgh,,\"\n\r "sv;
  std::minstd_rand random(5);
  for (int round = 0; round < 3000; ++round) {
    std::string input(random() % 100, ' ');
    for (char& c : input) c = kAlphabet[random() % kAlphabet.size()];
    SCOPED_TRACE(input);
    std::string wordWise;
    std::string byteWise;
    try {
      wordWise = show(split(input, ","));
    } catch (const nsp_exception& failure) {
      wordWise = failure.message();
    }
    try {
      byteWise = show(split(input, ",\x01"));
    } catch (const nsp_exception& failure) {
      byteWise = failure.message();
    }
    ASSERT_EQ(wordWise, byteWise);
  }
}

TEST(Tokenizer, UnclosedQuoteNamesTheWholeLine) {
  const std::string line = "a,b,\"open";
  CTokenizer tokenizer(CTokenizer::Text{line + "\nnext"});
  tokenizer.setDelimiters(",");
  EXPECT_EQ(tokenizer.firstToken(), "a");
  EXPECT_EQ(tokenizer.nextToken(), "b");
  EXPECT_NSP(tokenizer.nextToken(), "No closing quotation mark in the line: " + line);

  CTokenizer doubled(CTokenizer::Text{"\"abc\"\""});
  doubled.setDoubledQuotes(true);
  EXPECT_NSP(doubled.firstToken(), "No closing quotation mark in the line: \"abc\"\"");
}

TEST(Tokenizer, AcrossLinesStartsLikeFirstToken) {
  CTokenizer tokenizer(CTokenizer::Text{"\n a b\n\nc\n"});
  std::string seen;
  while (auto token = tokenizer.nextTokenAcrossLines()) seen += std::string(*token) + ";";
  EXPECT_EQ(seen, "a;b;c;");
  EXPECT_FALSE(tokenizer.nextTokenAcrossLines());
  EXPECT_FALSE(tokenizer.firstToken());
}

TEST(Tokenizer, LinesOfAnyLengthAcrossBlocksAreWhole) {
  std::string input;
  const std::string longCell(700000, 'x');
  input += "a,b\r\n" + longCell + ",tail\r\n";
  for (int i = 0; i < 50000; ++i) input += "r" + std::to_string(i) + ",v\n";
  std::istringstream stream(input);
  CTokenizer tokenizer(stream);
  tokenizer.setDelimiters(",");
  EXPECT_EQ(tokenizer.firstToken(), "a");
  EXPECT_EQ(tokenizer.firstToken()->size(), longCell.size());
  EXPECT_EQ(tokenizer.nextToken(), "tail");
  int rows = 0;
  std::string last;
  while (auto token = tokenizer.firstToken()) {
    ++rows;
    last = *token;
  }
  EXPECT_EQ(rows, 50000);
  EXPECT_EQ(last, "r49999");
  EXPECT_EQ(tokenizer.bytesConsumed(), input.size());
}

// Blocks are looked over once for a NUL: one that only a later block holds
// still ends its line there, and lines without one stay whole.
TEST(Tokenizer, NulInALaterBlockEndsItsLine) {
  std::string input;
  for (int i = 0; i < 100000; ++i) input += "r" + std::to_string(i) + ",v\n";
  input += "x\0y,z\nlast,one\n"s;
  std::istringstream stream(input);
  CTokenizer tokenizer(stream);
  tokenizer.setDelimiters(",");
  std::vector<std::string> lines;
  while (tokenizer.firstToken()) lines.emplace_back(tokenizer.currentLine());
  ASSERT_EQ(lines.size(), 100002u);
  EXPECT_EQ(lines[99999], "r99999,v");
  EXPECT_EQ(lines[100000], "x");
  EXPECT_EQ(lines[100001], "last,one");
}

TEST(Tokenizer, StreamAndFileFailures) {
  std::ifstream missing("/nonexistent/tabulink.csv");
  EXPECT_NSP(CTokenizer{missing}, "Could not open the file");
  EXPECT_NSP(CTokenizer{std::string("/nonexistent/tabulink.csv")}, "Could not open the file");
  tabulink_testing::TempDir dir;
  EXPECT_NSP(CTokenizer{dir.path().string()}, "Could not open the file");

  const std::string empty = dir.file("empty.csv");
  tabulink_testing::writeFile(empty, "");
  CTokenizer tokenizer(empty);
  EXPECT_FALSE(tokenizer.firstToken());
}

// A file whose disk fails a read part way is an error, wherever the failing
// read falls, never a table that ends early; one read whole is all there.
TEST(Tokenizer, AFailedReadIsNotTheEndOfTheFile) {
  tabulink_testing::TempDir dir;
  const std::string path = dir.file("rows.csv");
  std::string text;
  for (int i = 0; i < 30000; ++i) text += "row " + std::to_string(i) + ",v\n";
  tabulink_testing::writeFile(path, text);
  struct Case {
    std::uint64_t readable;
    bool whole;
  } cases[] = {{0, false}, {100, false}, {70000, false}, {text.size() - 1, false}, {text.size(), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readable);
    CFailingFileSystem disk(CFailingFileSystem::kUnlimited, c.readable);
    const auto countLines = [&] {
      CTokenizer tokenizer(path);
      int lines = 0;
      while (tokenizer.firstToken()) ++lines;
      return lines;
    };
    if (c.whole) {
      EXPECT_EQ(countLines(), 30000);
    } else {
      EXPECT_NSP(countLines(), "Could not open the file");
    }
  }
}

TEST(Tokenizer, BinaryGarbageNeverCrashes) {
  std::string garbage;
  unsigned state = 12345;
  for (int i = 0; i < 200000; ++i) {
    state = state * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(state >> 16));
  }
  CTokenizer tokenizer(CTokenizer::Text{garbage});
  tokenizer.setDoubledQuotes(true);
  int tokens = 0;
  for (;;) {
    try {
      if (!tokenizer.nextTokenAcrossLines()) break;
      ++tokens;
    } catch (const nsp_exception&) {
      if (!tokenizer.firstToken()) break;
    }
  }
  EXPECT_GT(tokens, 0);
}

namespace {

// Every line's tokens as "N:[a][b]", N the input line where the line begins,
// read by the table rules with the comma.
std::string splitTable(std::string_view input, TextEncoding encoding = TextEncoding::Detect) {
  std::istringstream stream{std::string(input)};
  CTokenizer tokenizer(stream);
  tokenizer.readAsTable(encoding);
  tokenizer.setDelimiters(",");
  std::string out;
  for (auto token = tokenizer.firstToken(); token; token = tokenizer.firstToken()) {
    out += std::to_string(tokenizer.lineNumber()) + ":";
    for (; token; token = tokenizer.nextToken()) out += "[" + std::string(*token) + "]";
    out += "|";
  }
  return out;
}

}  // namespace

TEST(Tokenizer, TableRulesForLineEndsAndQuotedFieldsOverLines) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a,b\nc,d", "1:[a][b]|2:[c][d]|"},
      {"a,b\r\nc,d\r\n", "1:[a][b]|2:[c][d]|"},
      // A CR alone ends the first line: CR lines, CR LF and LF alike.
      {"a,b\rc,d\r\re\r\nf\ng", "1:[a][b]|2:[c][d]|4:[e]|5:[f]|6:[g]|"},
      // The first line ends with CR LF or LF: a lone CR stays in its line.
      {"a,b\r\nc\rd,e\n", "1:[a][b]|2:[c\rd][e]|"},
      {"a\rb\n", "1:[a]|2:[b]|"},  // the first line end decides
      {"a\r", "1:[a]|"},
      // Double-quoted fields run over line ends, each read as a line feed.
      {"h\n\"x\ny\",z\nw", "1:[h]|2:[x\ny][z]|4:[w]|"},
      {"h\r\n\"x\r\n\r\ny\"\"q\"\"\",z\r\nw", "1:[h]|2:[x\n\ny\"q\"][z]|5:[w]|"},
      {"h\r\"x\ry\",z\rw", "1:[h]|2:[x\ny][z]|4:[w]|"},
      {"\"a\nb\",\"c\nd\",e\nf", "1:[a\nb][c\nd][e]|4:[f]|"},
      {"a,\"b\r\nc\rd\"\r\n", "1:[a][b\nc\rd]|"},  // in an LF table a lone CR stays, also quoted
      {"\"a\"\xC3\xA9,b\n", "1:[a][b]|"},          // the character after a closing quote goes whole
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(input)));
    EXPECT_EQ(splitTable(input), expected);
  }
}

// Spreadsheets write a name that starts with an apostrophe as it stands: the
// apostrophe quotes a table field only when a closing one ends the field.
TEST(Tokenizer, AnApostropheQuotesATableFieldOnlyWhenItsCloseEndsTheField) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"'s-Hertogenbosch,'t Zandt\n", "1:['s-Hertogenbosch]['t Zandt]|"},
      {"'t Zandt,x", "1:['t Zandt][x]|"},
      {"'a,b',c", "1:[a,b][c]|"},
      {"x,'a,b'", "1:[x][a,b]|"},
      {"'it''s',b", "1:[it's][b]|"},
      {"'',b", "1:[][b]|"},
      {"'''',b", "1:['][b]|"},
      {"'a'b,c", "1:['a'b][c]|"},  // the close does not end the field
      {"'a' ,c", "1:['a' ][c]|"},
      {"'rock 'n' roll',x", "1:['rock 'n' roll'][x]|"},
      {"'a'',b", "1:['a''][b]|"},                 // a doubled apostrophe is no close
      {"'open,x\ny'\n", "1:['open][x]|2:[y']|"},  // never runs over lines
      {"'x,\"y\nz\",w", "1:['x][y\nz][w]|"},      // a field in double quotes after one as written
      {"'a\"b,c\nd", "1:['a\"b][c]|2:[d]|"},
      {"'a\r\nb", "1:['a]|2:[b]|"},
      {"'a'\r\nb", "1:[a]|2:[b]|"},
      {"'a\0b',c"sv, "1:['a]|"},
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(input)));
    EXPECT_EQ(splitTable(input), expected);
  }
  // Other text keeps apostrophes as quotes, closed anywhere in the line.
  EXPECT_EQ(show(split("'a'b,c", ",")), "[a]0[c]2|");
  EXPECT_NSP(show(split("'open,x", ",")), "No closing quotation mark in the line: 'open,x");
}

TEST(Tokenizer, AQuoteLeftOpenNamesTheLineWhereItsFieldBegan) {
  EXPECT_NSP(splitTable("h\n\"x\ny\",\"open\r\nz\r\n"), "No closing quotation mark in the line: y\",\"open");
  EXPECT_NSP(splitTable("h\r\na,\"open\r\nz"), "No closing quotation mark in the line: a,\"open");
  EXPECT_NSP(splitTable("h\ra,\"open\rz"), "No closing quotation mark in the line: a,\"open");
  // A field cut by NUL stays in its line.
  EXPECT_NSP(splitTable("h\n\"open\0x\ny\"\n"sv), "No closing quotation mark in the line: \"open");
  // Without the table rules a field stays in its line.
  EXPECT_NSP(show(split("\"a\nb\"", ",", true)), "No closing quotation mark in the line: \"a");
}

// A field past the largest line is refused with the line its row starts on,
// within a block or across blocks, in one line or quoted over several; one
// of exactly that size is read.
TEST(Tokenizer, AFieldPastTheLargestLineNamesItsLine) {
  const std::string big(300000, 'x');
  const std::string over(300001, 'x');
  struct Case {
    const char* name;
    std::string input;
    std::size_t largest;
    std::string message;  // empty: read whole
  };
  const Case cases[] = {
      {"within a block", "h\nab\n" + std::string(1001, 'y') + "\n", 1000,
       "Line 3 holds a field of more than 1000 bytes"},
      {"exactly the largest", "h\n" + big + "\nz\n", big.size(), ""},
      {"across blocks", "h\n" + over + "\nz\n", big.size(), "Line 2 holds a field of more than 300000 bytes"},
      {"never ending", "h\n" + std::string(3000000, 'x'), big.size(), "Line 2 holds a field of more than 300000 bytes"},
      {"quoted over lines", "h\nr,\"" + std::string(200000, 'q') + "\n" + std::string(200000, 'q') + "\"\n", big.size(),
       "Line 2 holds a field of more than 300000 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream stream(c.input);
    CTokenizer tokenizer(stream);
    tokenizer.readAsTable(TextEncoding::Detect);
    tokenizer.setDelimiters(",");
    tokenizer.setLargestLine(c.largest);
    const auto readAll = [&] {
      while (tokenizer.firstToken()) {
        while (tokenizer.nextToken()) {}
      }
    };
    if (c.message.empty()) {
      EXPECT_NO_THROW(readAll());
    } else {
      EXPECT_NSP(readAll(), c.message);
    }
  }
}

// A field of several megabytes over many lines, behind and across read blocks.
TEST(Tokenizer, AQuotedFieldOfAnyLengthOverLines) {
  std::string field;
  for (int i = 0; i < 300000; ++i) field += "line " + std::to_string(i) + "\n";
  const std::string input = "h\r\n\"" + field + "\",z\r\nw,\"\"\r\n";
  std::istringstream stream(input);
  CTokenizer tokenizer(stream);
  tokenizer.readAsTable(TextEncoding::Detect);
  tokenizer.setDelimiters(",");
  EXPECT_EQ(tokenizer.firstToken(), "h");
  EXPECT_EQ(tokenizer.firstToken(), field);
  EXPECT_EQ(tokenizer.lineNumber(), 2);
  EXPECT_EQ(tokenizer.nextToken(), "z");
  EXPECT_EQ(tokenizer.firstToken(), "w");
  EXPECT_EQ(tokenizer.lineNumber(), 300003);
  EXPECT_EQ(tokenizer.bytesConsumed(), input.size());
}

TEST(Tokenizer, TableTextIsConvertedAndFaultsNameTheirLine) {
  EXPECT_EQ(splitTable("\xFF\xFE"
                       "a\0,\0\xE9\0\r\0\n\0\"\0x\0\n\0y\0\"\0"sv),
            "1:[a][\xC3\xA9]|2:[x\ny]|");
  EXPECT_EQ(splitTable("jos\xE9,\x80\n"), "1:[jos\xC3\xA9][\xE2\x82\xAC]|");
  EXPECT_EQ(splitTable("jos\xC3\xA9\n", TextEncoding::Windows1252), "1:[jos\xC3\x83\xC2\xA9]|");
  EXPECT_NSP(splitTable("a\nb\nc\xE9\nd\n", TextEncoding::Utf8), "Invalid UTF-8 in line 3");
  EXPECT_NSP(splitTable("a\n\"b\nc\xE9\"\n", TextEncoding::Utf8), "Invalid UTF-8 in line 3");
  EXPECT_NSP(splitTable("\xFF\xFE"
                        "a\0\n\0b"sv),
             "Invalid UTF-16 in line 2: an odd number of bytes");
  EXPECT_NSP(splitTable("\xFE\xFF\0a\0\n\xDC\0"sv), "Invalid UTF-16 in line 2: a lone surrogate");
}

TEST(Tokenizer, TheHeaderChoosesTheDelimiter) {
  const std::pair<std::string_view, char> cases[] = {
      {"a,b", ','},
      {"a;b;c", ';'},
      {"a\tb", '\t'},
      {"a;b,c", ','},
      {"\"a,b\";c", ';'},
      {"\"a;b\",c", ','},
      {"\"a\"\",b\";c", ';'},
      {"a\tb;c;d", ';'},
      {"a\tb\tc;d", '\t'},
      {"a;b\tc", ';'},
      {"name", ','},
      {" \t ", ','},
      {"x'y;z", ';'},
      {"'a,b'\tc", '\t'},
      {"", ','},
      // An apostrophe that does not end its field hides no delimiter.
      {"'s-Hertogenbosch;'t Zandt", ';'},
      {"'a;b';c", ';'},
      {"'a;b'c\td", ';'},
  };
  for (const auto& [header, delimiter] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(header)));
    EXPECT_EQ(CTokenizer::headerDelimiter(header), delimiter);
  }
  CTokenizer tokenizer(CTokenizer::Text{";;\n\n a;b\tc;\nx;y\n"});
  tokenizer.chooseDelimiterFromHeader(CTokenizer::kDefaultDelimiters);
  EXPECT_EQ(tokenizer.firstToken(), "a");  // a line of semicolons alone is passed over
  EXPECT_EQ(tokenizer.chosenDelimiter(), ';');
  EXPECT_EQ(tokenizer.nextToken(), "b");
  EXPECT_EQ(tokenizer.nextToken(), "c");
}
