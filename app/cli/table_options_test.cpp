// Text survives the trip through the command line: tables as spreadsheets
// save them give the network of their plain form, and the saved names read
// back as the same characters, here and in other readers.

#include "app/cli/table_options.h"

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "app/cli/command_line.h"
#include "app/cli/command_line_test_support.h"
#include "app/dialog_test_support.h"

using namespace tabulink_testing;
using namespace std::literals;

namespace {

constexpr std::string_view kPython = "/usr/bin/python3";

// The names of the example, in UTF-8, one line per edge.
constexpr std::string_view kNames = "name,boss\nJos\xC3\xA9,Zo\xC3\xAB\n\xE6\x9D\x8E,Jos\xC3\xA9\n";

// Gives each test a temporary folder and two ways to run a command line: run() hands back status
// and texts, shell() starts the built program under bash, for pipes, redirections and process
// substitution.
class TableTextTest : public ::testing::Test {
protected:
  using CRun = CCommandLineRun;

  CRun run(const std::vector<std::string>& args) { return runCaptured(args); }

  std::string file(std::string_view name, std::string_view content) {
    const std::string path = dir_.file(name);
    writeFile(path, content);
    return path;
  }

  // The network file that `table` builds with one graph from its first two columns.
  std::string built(const std::string& table, std::vector<std::string> options = {}) {
    const std::string network = table + ".xml";
    std::vector<std::string> args = {"build"};
    // build wants a delimiter before the table it is for; given later it is a usage error.
    args.insert(args.end(), options.begin(), options.end());
    for (const char* arg : {"--table", table.c_str(), "--graph", "#1,#2", "-o", network.c_str()})
      args.emplace_back(arg);
    const CRun result = run(args);
    // EXPECT, not ASSERT: a fatal assertion returns no value and would not compile in a function
    // that returns a string.
    EXPECT_EQ(result.status, kExitOk) << result.err;
    return readFile(network);
  }

  // The exit status of the program run by the shell with `command` after it.
  int shell(const std::string& command) {
    // The child gets the folder stateHome_ is given. out.txt and err.txt hold the latest run
    // alone, so a test reads them before its next call.
    const std::string line = "XDG_STATE_HOME='" + (dir_.path() / "state").string() + "' '" TABULINK_PROGRAM "' " +
                             command + " >'" + dir_.file("out.txt") + "' 2>'" + dir_.file("err.txt") + "'";
    // std::system() starts sh, which need not know <( ), so the whole line goes to bash as one
    // quoted argument.
    const int raw = std::system(("bash -c " + quoted(line)).c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  // Makes one shell word: each single quote closes the quotes, adds an escaped quote and opens
  // them again, so it's becomes 'it'\''s'.
  static std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? "'\\''" : std::string(1, c);
    return out + "'";
  }

  // Declared before stateHome_, which is built from its path; destroyed after it, in reverse
  // order.
  TempDir dir_;
  CStateHome stateHome_{(dir_.path() / "state").string()};
};

// Writes the mark FF FE, then each character as one 16-bit unit, low byte first. The input must be
// well-formed UTF-8, as the bytes after a lead byte are read unchecked. C3 A9 gives 3 << 6 | 0x29
// = 0xE9, stored as E9 00.
std::string utf16Le(std::string_view utf8) {
  // The example's characters all lie below U+10000.
  std::string out = "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    char32_t code = c;
    std::size_t length = 1;
    // Tested first, as a three-byte lead is also at least 0xC0.
    if (c >= 0xE0) {
      code = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
      length = 3;
    } else if (c >= 0xC0) {
      code = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
      length = 2;
    }
    out += static_cast<char>(code & 0xFF);
    out += static_cast<char>(code >> 8);
    i += length;
  }
  return out;
}

// The search goes on behind the text put in: turning \n into \r\n would otherwise find the new
// line feed again and never end. An empty `from` would not end either, so it must not be given.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

TEST_F(TableTextTest, TablesAsSpreadsheetsSaveThemGiveThePlainFormsNetwork) {
  const std::string plain = built(file("plain.csv", kNames));
  EXPECT_NE(plain.find("<node id=\"jos&#x00E9;\"/>\r\n<node id=\"zo&#x00EB;\"/>\r\n<node id=\"&#x674E;\"/>"),
            std::string::npos)
      << plain;
  // Windows-1252 lacks the character E6 9D 8E, so its table says li and needs an expected network
  // of its own.
  const std::string latin = replaced(std::string(kNames), "\xE6\x9D\x8E", "li");
  const std::string latinPlain = built(file("latin.csv", latin));

  struct Case {
    const char* name;
    std::string table;
    // A reference, so that the quoted case can bind the result of built(): brace initialisation of
    // an aggregate keeps that temporary alive as long as `cases`. With a constructor in Case it
    // would dangle.
    const std::string& expected;
  };
  // The quoted case has a field with a line break, so it is held to a table of its own: CR LF
  // inside the quotes must give what LF gives. The Windows-1252 case names no encoding and relies
  // on detection.
  const Case cases[] = {
      {"UTF-16 LE with its mark and tabs", utf16Le(replaced(std::string(kNames), ",", "\t")), plain},
      {"UTF-8 with its mark and CR LF", "\xEF\xBB\xBF" + replaced(std::string(kNames), "\n", "\r\n"), plain},
      {"CR alone", replaced(std::string(kNames), "\n", "\r"), plain},
      {"semicolons", replaced(std::string(kNames), ",", ";"), plain},
      {"quoted fields, one over two lines",
       "name,boss\r\n\"Jos\xC3\xA9\",\"Zo\xC3\xAB\"\r\n\xE6\x9D\x8E,\"Jos\r\n\"\r\n",
       built(file("lf.csv", "name,boss\nJos\xC3\xA9,Zo\xC3\xAB\n\xE6\x9D\x8E,\"Jos\n\"\n"))},
      {"Windows-1252", "name,boss\nJos\xE9,Zo\xEB\nli,Jos\xE9\n", latinPlain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(built(file("table.csv", c.table)), c.expected);
  }
  // Said outright, the encoding and the delimiter are as told.
  EXPECT_EQ(built(file("given.csv", "name;boss\nJos\xE9;Zo\xEB\nli;Jos\xE9\n"),
                  {"--encoding", "windows-1252", "--delimiter", ";"}),
            latinPlain);
  // substr(2) cuts off the mark: the option alone says UTF-16, and the bytes must be taken as
  // little-endian.
  EXPECT_EQ(built(file("utf16.csv", utf16Le(std::string(kNames)).substr(2)), {"--encoding=UTF-16"}), plain);
  // Either sign could split this. Told the comma, x;y,z is x;y and z; at the semicolon it would be
  // x and y,z.
  const std::string asTold = built(file("semi.csv", "a;b,c\nx;y,z\n"), {"--delimiter", ","});
  EXPECT_NE(asTold.find("<node id=\"x;y\"/>\r\n<node id=\"z\"/>"), std::string::npos) << asTold;
}

// The table is read when the --graph step runs, so a decoding error is that step's failure and the
// save is not reached.
TEST_F(TableTextTest, TextThatIsNotWhatItSaysFailsNamingTheLine) {
  const struct {
    const char* name;
    std::string table;
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {"a byte outside UTF-8", "a,b\nx,y\nx,\xE9\n", {"--encoding", "utf-8"}, "Invalid UTF-8 in line 3"},
      {"an odd byte", utf16Le("a,b\nx,y\n") + "z", {}, "Invalid UTF-16 in line 3: an odd number of bytes"},
      {"a lone surrogate",
       utf16Le("a,b\nx,") + "\x00\xD8"s + utf16Le("y\n").substr(2),
       {},
       "Invalid UTF-16 in line 2: a lone surrogate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string table = file("bad.csv", c.table);
    const std::string network = dir_.file("bad.xml");
    std::vector<std::string> args = {"build"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    for (const char* arg : {"--table", table.c_str(), "--graph", "a,b", "-o", network.c_str()}) args.emplace_back(arg);
    const CRun result = run(args);
    EXPECT_EQ(result.status, kExitFailed);
    EXPECT_EQ(result.err,
              "[Tabulink] " + c.message + "\ntabulink: --graph a,b failed; the steps after it did not run\n");
    EXPECT_FALSE(std::filesystem::exists(network));
  }
}

// A pipe cannot be rewound after a look at its text for encoding and delimiter; the row counts,
// which leave out the header, show that nothing was lost.
TEST_F(TableTextTest, TablesThatReadOnlyOnceAreReadWhole) {
  const std::string network = dir_.file("out.xml");
  EXPECT_EQ(shell("build --table <(printf 'a,b\\nx,y\\ny,z\\n') --graph a,b -o '" + network + "'"), 0)
      << readFile(dir_.file("err.txt"));
  EXPECT_NE(readFile(dir_.file("out.txt")).find("2 rows read, 2 edges set"), std::string::npos);
  // Two steps use the one table, so its text must outlast the first: the attribute step still
  // finds its row.
  EXPECT_EQ(shell("build --table - --graph a,b --attribute b,a -o '" + network + "' < <(printf 'a,b\\nx,y\\n')"), 0);
  EXPECT_NE(readFile(dir_.file("out.txt")).find("1 row read, 1 value set"), std::string::npos);
  const std::string keys = dir_.file("keys.txt");
  EXPECT_EQ(shell("keys --table <(printf 'a;b\\nx;y\\nx;y\\n') --columns a,b --numeric -o '" + keys + "'"), 0);
  EXPECT_EQ(readFile(keys), "Key\r\n1\r\n1\r\n");
}

TEST_F(TableTextTest, KeysReadTheTableAsTold) {
  const std::string keys = dir_.file("keys.txt");
  // One record over two lines: the line break inside the quotes becomes an underscore in the key,
  // like the join between columns, and the letters go to lower case.
  const std::string table = file("keys.csv", "a\tb\r\n\"Jos\xE9\r\nA\"\tx\r\n");
  CRun result = run({"keys", "--table", table, "--encoding", "windows-1252", "--columns", "a,b", "-o", keys});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(readFile(keys), "Key\r\njos\xC3\xA9_a_x\r\n");
  // As UTF-8, E9 opens a three-byte sequence, but a carriage return follows: the same file now
  // fails.
  result = run({"keys", "--table", table, "--encoding", "utf-8", "--columns", "a", "--numeric", "-o", keys});
  EXPECT_EQ(result.status, kExitFailed);
  EXPECT_EQ(result.err,
            "[Error Creating Keys] Could not create the keys.\nError in line 1\n  Invalid UTF-8 in line 2\n");
}

TEST_F(TableTextTest, UnknownEncodingsAndDelimitersAreUsageErrors) {
  const std::string table = file("t.csv", "a,b\n");
  // The names are listed in the order of kEncodingNames, so one added there changes the expected
  // text. latin9 is near enough to a name to bring a suggestion, ascii is not. In the delimiter's
  // message the first colon is the value. build wants the option before its --table; keys takes it
  // after.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"build", "--encoding", "latin9", "--table", table},
       "--encoding latin9: unknown encoding (did you mean latin1?); give one of utf-8, utf8, utf-16, utf16, "
       "utf-16le, utf-16be, latin1, latin-1, iso-8859-1, cp1252, windows-1252"},
      {{"build", "--delimiter", ":", "--table", table}, "--delimiter :: unknown delimiter; give , ; tab or |"},
      {{"build", "--table", table, "--delimiter", "tab"}, "--delimiter tab: give it before the --table it is for"},
      {{"keys", "--table", table, "--encoding", "ascii", "-o", "k"},
       "--encoding ascii: unknown encoding; give one of utf-8, utf8, utf-16, utf16, utf-16le, utf-16be, latin1, "
       "latin-1, iso-8859-1, cp1252, windows-1252"},
  };
  for (const auto& [args, reason] : cases) {
    SCOPED_TRACE(reason);
    const CRun result = run(args);
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_EQ(result.err, "tabulink: " + reason + "; see tabulink --help\n");
  }
  EXPECT_EQ(chooseDelimiter("TAB", "--delimiter"), '\t');
  EXPECT_EQ(chooseDelimiter("|", "--delimiter"), '|');
}

// Other XML readers read the names as the characters they are, and files of
// other writers and of the earlier writer load as the characters they hold.
TEST_F(TableTextTest, NamesSurviveOtherXmlReadersAndWriters) {
  const std::string network = dir_.file("names.xml");
  const std::string table = file("names.csv", kNames);
  ASSERT_EQ(run({"build", "--table", table, "--graph", "name,boss", "-o", network}).status, kExitOk);

  // Loads a network, saves it again and collects the ids from the copy, each with a space after
  // it. The result is what the program understood, in its own form of reference, whatever the
  // input used.
  const auto idsOf = [&](const std::string& path) {
    const std::string copy = dir_.file("copy.xml");
    const CRun result = run({"build", "--network", path, "-o", copy});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    std::string ids;
    const std::string saved = readFile(copy);
    for (std::size_t at = saved.find("<node id=\""); at != std::string::npos; at = saved.find("<node id=\"", at + 1)) {
      ids += saved.substr(at + 10, saved.find('"', at + 10) - at - 10) + " ";
    }
    return ids;
  };
  // The earlier writer's file: each byte of a character a reference of its own.
  const std::string earlier = file("earlier.xml",
                                   "<DynamicNetwork><MetaMatrix><nodes><nodeset type=\"agent\">"
                                   "<node id=\"jos&#xC3;&#xA9;\"/><node id=\"&#xE6;&#x9D;&#x8E;\"/>"
                                   "</nodeset></nodes></MetaMatrix></DynamicNetwork>");
  EXPECT_EQ(idsOf(earlier), "jos&#x00E9; &#x674E; ");
  const std::string standard = file("standard.xml",
                                    "<DynamicNetwork><MetaMatrix><nodes><nodeset type=\"agent\">"
                                    "<node id=\"&#x4E2D;\"/><node id=\"&#233;\"/>"
                                    "</nodeset></nodes></MetaMatrix></DynamicNetwork>");
  // 233 is E9 in decimal; alone it is no UTF-8 sequence, so it must stay the character it names.
  EXPECT_EQ(idsOf(standard), "&#x4E2D; &#x00E9; ");

  // The checks above need no Python and have run by now.
  if (!std::filesystem::exists(kPython)) GTEST_SKIP() << kPython << " is absent: ElementTree was not tried";
  const std::string script = file("names.py",
                                  "import sys, xml.etree.ElementTree as ET\n"
                                  "ids = [n.get('id') for n in ET.parse(sys.argv[1]).iter('node')]\n"
                                  "open(sys.argv[2], 'w', encoding='utf-8').write(' '.join(ids))\n"
                                  "root = ET.fromstring('<DynamicNetwork><MetaMatrix><nodes><nodeset type=\"agent\"/>"
                                  "</nodes></MetaMatrix></DynamicNetwork>')\n"
                                  "for name in ['\\u4e2d', '\\u00e9', 'Zo\\u00eb']:\n"
                                  "    ET.SubElement(root.find('.//nodeset'), 'node', id=name)\n"
                                  "ET.ElementTree(root).write(sys.argv[3], encoding='us-ascii')\n");
  const std::string names = dir_.file("names.txt");
  const std::string written = dir_.file("written.xml");
  const std::string command =
      std::string(kPython) + " " + quoted(script) + " " + quoted(network) + " " + quoted(names) + " " + quoted(written);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(readFile(names), "jos\xC3\xA9 zo\xC3\xAB \xE6\x9D\x8E");
  EXPECT_NE(readFile(written).find("&#20013;"), std::string::npos);  // decimal, as ElementTree writes them
  // The capital Z stays: loading a network keeps ids as they are, while building from a table
  // lowers them.
  EXPECT_EQ(idsOf(written), "&#x4E2D; &#x00E9; Zo&#x00EB; ");
}

// Each name a user types reads the bytes as that encoding: ISO-8859-1's
// 0x80 is a control, Windows-1252's the euro sign; a given UTF-16 byte order
// needs no mark.
TEST_F(TableTextTest, EncodingNamesAsUsersTypeThem) {
  const std::string latin = "a\r\n\x80\xE9\r\n";
  // Without the s suffix these would end at their first zero byte, `big` before its first letter.
  const std::string little = "a\0\r\0\n\0\xE9\0\r\0\n\0"s;
  const std::string big = "\0a\0\r\0\n\0\xE9\0\r\0\n"s;
  struct Case {
    std::string name;
    std::string bytes;
    std::string key;
  };
  // utf16 and utf-16 leave the byte order open, so those two tables carry a mark, one of each
  // order, and the mark decides.
  const Case cases[] = {
      {"latin1", latin, "\xC2\x80\xC3\xA9"},
      {"Latin-1", latin, "\xC2\x80\xC3\xA9"},
      {"iso-8859-1", latin, "\xC2\x80\xC3\xA9"},
      {"cp1252", latin, "\xE2\x82\xAC\xC3\xA9"},
      {"windows-1252", latin, "\xE2\x82\xAC\xC3\xA9"},
      {"utf8", "a\r\n\xC3\xA9\r\n", "\xC3\xA9"},
      {"UTF-8", "a\r\n\xC3\xA9\r\n", "\xC3\xA9"},
      {"utf-16le", little, "\xC3\xA9"},
      {"utf16", "\xFF\xFE" + little, "\xC3\xA9"},
      {"utf-16", "\xFE\xFF" + big, "\xC3\xA9"},
      {"utf-16be", big, "\xC3\xA9"},
  };
  const std::string keys = dir_.file("keys.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string table = file("t.csv", c.bytes);
    const CRun result = run({"keys", "--table", table, "--encoding", c.name, "--columns", "a", "-o", keys});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(readFile(keys), "Key\r\n" + c.key + "\r\n");
  }
}

// "-" as an input reads standard input; as an output it gets the file's
// bytes alone, and every account goes to standard error.
TEST_F(TableTextTest, StandardInputAndOutputCarryTheFileAlone) {
  const std::string team = file("team.csv", "person,manager\r\nann,bob\r\ncy,bob\r\n");
  const std::string dl = file("g.dl", "dl n=3 format=edgelist1\r\ndata:\r\n1 2 5\r\n3 1 1\r\n");
  const std::string out = dir_.file("out.txt");
  const std::string err = dir_.file("err.txt");
  const auto q = [](const std::string& path) { return quoted(path); };
  struct Case {
    std::string command;
    std::string outStart;  // what standard output starts with
    std::string errText;   // standard error, whole
  };
  const std::string graphmlAccount =
      "--graph person,manager: 2 rows read, 2 edges set, none passed over, 3 nodes "
      "created\nSaved 1 node set, 3 nodes, 1 graph and 2 edges to -\n";
  // An account goes to standard error where the result takes standard output; draw saves to a
  // file, so its account is on standard output. In the dl file 1 2 5 puts 5 in row 1, column 2,
  // and 3 1 1 puts 1 in row 3, column 1.
  const Case cases[] = {
      {"build --table - --graph person,manager -o - --to graphml < " + q(team), "<?xml", graphmlAccount},
      {"build --table " + q(team) + " --graph person,manager -o -", "<?xml", graphmlAccount},
      {"keys --table - --columns person -o - < " + q(team), "Key\r\nann\r\ncy\r\n",
       "Saved catenation keys of person to -\n"},
      {"convert " + q(dl) + " - --to csv", "0,5,0\r\n0,0,0\r\n1,0,0\r\n",
       "Converted " + dl + " (dl, 3 x 3, 2 edges) to - (csv)\n"},
      {"convert - - --to dl < " + q(dl), "DL N = 3", "Converted standard input (dl, 3 x 3, 2 edges) to - (dl)\n"},
      {"summary - --from csv --csv < <(printf '0,1\\r\\n1,0\\r\\n')", "Type   : agent x agent", ""},
      {"info - < " + q(dl), "node set agent: 3 nodes\n", ""},
      {"info - --json < " + q(dl), "{\"nodeSets\": [{\"type\": \"agent\", \"nodes\": 3", ""},
      {"draw - -o " + q(dir_.file("g.svg")) + " < " + q(dl),
       "Drew 3 nodes and 2 edges of standard input to " + dir_.file("g.svg") + "\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(shell(c.command), 0) << readFile(err);
    EXPECT_TRUE(readFile(out).starts_with(c.outStart)) << readFile(out).substr(0, 300);
    EXPECT_EQ(readFile(err), c.errText);
  }
  // GraphML on standard output reads back as the network it was.
  ASSERT_EQ(shell("build --table " + q(team) + " --graph person,manager -o - --to graphml"), 0);
  // Copied at once, as the next shell() overwrites out.txt.
  const std::string graphml = file("piped.graphml", readFile(out));
  ASSERT_EQ(shell("build --network - -o " + q(dir_.file("back.xml")) + " < " + q(graphml)), 0) << readFile(err);
  EXPECT_EQ(readFile(out), "Saved 1 node set, 3 nodes, 1 graph and 2 edges to " + dir_.file("back.xml") + "\n");

  // `-` has no extension to take a format from, so an output needs --to, and an input whose
  // content does not tell needs --from.
  const std::pair<std::string, std::string> usage[] = {
      {"summary - < " + q(team), "cannot tell the format of standard input by its content; give --from FORMAT"},
      {"convert " + q(dl) + " -", "give --to FORMAT for standard output"},
      {"convert - x.##h --from ucinet < " + q(dl), "a ucinet pair is two files; it cannot be read from standard input"},
      {"convert " + q(dl) + " - --to ucinet", "a ucinet pair is two files; it cannot be written to standard output"},
      {"build --table - --network - < " + q(team),
       "--network -: standard input is read once; give - to one --table or --network"},
  };
  for (const auto& [command, reason] : usage) {
    SCOPED_TRACE(command);
    EXPECT_EQ(shell(command), kExitUsage);
    EXPECT_EQ(readFile(err), "tabulink: " + reason + "; see tabulink --help\n");
  }
}

// An output that names a table of the run would destroy it: refused before
// any step runs.
TEST_F(TableTextTest, AnOutputNamingATableOfTheRunIsRefused) {
  const std::string content = "a,b\r\nx,y\r\nz,\r\n";
  const std::string table = file("t.csv", content);
  const std::string other = file("u.csv", content);
  // The log of a --graph step; its absence shows that no such step began.
  const std::string log = (dir_.path() / "state" / "tabulink" / "add_graph_logfile.txt").string();
  // The second output spells the table's path differently, with ./, so comparing texts would miss
  // it, and --graph does not use the table it names. The message keeps the path as given and says
  // --save for -o.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"build", "--table", table, "--graph", "a,b", "--passed-over", table},
       "--graph a,b --passed-over: " + table + " is a table of this run; give another file"},
      {{"build", "--table", other, "--graph", "a,b", "--table", table, "-o", dir_.file("./t.csv")},
       "--save " + dir_.file("./t.csv") + ": " + dir_.file("./t.csv") + " is a table of this run; give another file"},
  };
  for (const auto& [args, reason] : cases) {
    SCOPED_TRACE(reason);
    const CRun result = run(args);
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_EQ(result.err, "tabulink: " + reason + "; see tabulink --help\n");
    EXPECT_EQ(readFile(table), content);
    EXPECT_FALSE(std::filesystem::exists(log));
  }
}

// An input that reads once is held in memory up to --max-input-bytes: one
// that never ends, or is larger, is refused by its name as given; one of
// exactly the limit is read.
TEST_F(TableTextTest, AnInputThatReadsOnceIsHeldUpToTheLimit) {
  // The limits below sit at these sizes, 35 and 36, 7 and 8: one byte less is refused, the exact
  // size is read. A change to either text must change them too.
  const std::string dl = file("g.dl", "dl n=2 format=edgelist1\ndata:\n1 2 5\n");  // 36 bytes
  const std::string team = file("team.csv", "a,b\nx,y\n");                         // 8 bytes
  const std::string out = dir_.file("out.xml");
  const auto q = [](const std::string& path) { return quoted(path); };
  const auto larger = [](std::string_view name, int limit) {
    return std::string(name) + " is larger than " + std::to_string(limit) +
           " bytes; save it to a file or raise --max-input-bytes";
  };
  struct Case {
    std::string command;
    std::string message;  // in standard error; empty: the command succeeds
  };
  // /dev/zero never ends, so a command comes back because reading stops at the limit. cat inside
  // <( ) makes a pipe of an ordinary file, which bash names /dev/fd/63, the name the message must
  // show. The option also counts for an input named before it.
  const Case cases[] = {
      {"build --table /dev/zero --max-input-bytes 100000 --no-log", larger("/dev/zero", 100000)},
      {"build --max-input-bytes=100000 --table - --no-log < /dev/zero", larger("-", 100000)},
      {"build --network /dev/zero --max-input-bytes 100000 --no-log", larger("/dev/zero", 100000)},
      {"build --network - --max-input-bytes 100000 --no-log < /dev/zero", larger("-", 100000)},
      {"convert --from graphml /dev/zero " + q(out) + " --max-input-bytes 100000", larger("/dev/zero", 100000)},
      {"convert --from dl - " + q(out) + " --max-input-bytes 100000 < /dev/zero", larger("-", 100000)},
      {"summary --from dl /dev/zero --max-input-bytes 100000", larger("/dev/zero", 100000)},
      {"info --from graphml - --max-input-bytes 100000 < /dev/zero", larger("-", 100000)},
      {"draw --from dl /dev/zero -o " + q(dir_.file("d.svg")) + " --max-input-bytes 100000",
       larger("/dev/zero", 100000)},
      {"convert --from dl - " + q(out) + " --max-input-bytes 35 < <(cat " + q(dl) + ")", larger("-", 35)},
      {"convert --from dl - " + q(out) + " --max-input-bytes 36 < <(cat " + q(dl) + ")", ""},
      {"summary --from dl <(cat " + q(dl) + ") --max-input-bytes 36", ""},
      {"build --table <(cat " + q(team) + ") --graph a,b --no-log --max-input-bytes 7", larger("/dev/fd/63", 7)},
      {"build --table - --graph a,b -o " + q(out) + " --no-log --max-input-bytes 8 < <(cat " + q(team) + ")", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const int status = shell(c.command);
    if (c.message.empty()) {
      EXPECT_EQ(status, kExitOk) << readFile(dir_.file("err.txt"));
    } else {
      EXPECT_EQ(status, kExitFailed);
      EXPECT_NE(readFile(dir_.file("err.txt")).find(c.message), std::string::npos) << readFile(dir_.file("err.txt"));
    }
  }
  // A limit must be a whole number above zero. The empty value has to stay last: the check after
  // the loop reads err.txt, which holds the latest run alone.
  for (const std::string value : {"0", "-1", "12x", ""}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(shell("summary " + q(dl) + " --max-input-bytes=" + value), kExitUsage);
  }
  EXPECT_EQ(readFile(dir_.file("err.txt")),
            "tabulink: missing byte count after --max-input-bytes; see tabulink --help\n");
  EXPECT_EQ(shell("build --max-input-bytes 1k --table " + q(team)), kExitUsage);
  EXPECT_EQ(readFile(dir_.file("err.txt")),
            "tabulink: --max-input-bytes takes a whole number of bytes, not 1k; see tabulink --help\n");
}
