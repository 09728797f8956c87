/*
 * Drives tabulink's command line end to end and pins down exit statuses, messages, logs and files
 * written, often to the byte. Most tests hand an argument list to a capturing helper and compare
 * the status and both texts it gives back; a few start the built program or the shell completion
 * script through the shell instead. The fixture gives each test a folder of its own, a state home
 * inside it and a small team table, so paths in expected messages are built at run time. Where
 * help, completion and parsers must agree, the tests take the words from the program's own lists
 * instead of repeating them here.
 */
#include "app/cli/command_line.h"

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "app/add_graph_options.h"
#include "app/cli/command_line_test_support.h"
#include "app/dialog_test_support.h"
#include "app/picture/network_picture.h"
#include "base/failing_file_system.h"
#include "base/text.h"
#include "base/text_decoder.h"
#include "formats/edge_table_format.h"
#include "formats/graph_file_names.h"

using namespace tabulink_testing;

namespace {

// Shared ground for the tests: inputs, outputs and step logs are kept under one temporary folder,
// so a test can check both what was written and what was not. The members are built in declaration
// order, which matters because the later ones use the folder.
class CommandLineTest : public ::testing::Test {
protected:
  using CRun = CCommandLineRun;

  CRun run(const std::vector<std::string>& args) { return runCaptured(args); }

  // A usage failure: its exit status, and `reason` with the pointer to --help.
  void expectUsageError(const std::vector<std::string>& args, const std::string& reason) {
    // The reason is the only thing that tells one table-driven case from the next, so it is put in
    // the trace before the command runs.
    SCOPED_TRACE(reason);
    const CRun result = run(args);
    EXPECT_EQ(result.status, kExitUsage);
    // The comparison is of the whole text, so a usage error must be exactly one line: a second
    // message, or a step's account on the error stream, fails the test too.
    EXPECT_EQ(result.err, "tabulink: " + reason + "; see tabulink --help\n");
  }

  // Writes the content as given and answers the full path, which is what the command line and the
  // expected messages need. The default name is the one team_ is stored under, so a test that
  // wants a second table passes another name, or it would write to the same path.
  std::string table(std::string_view content, std::string_view name = "team.csv") {
    const std::string path = dir_.file(name);
    writeFile(path, content);
    return path;
  }

  // Step logs are looked for in the folder tabulink under the state home. Tests that send logs
  // elsewhere read those files directly.
  std::string log(std::string_view name) const {
    return readFile((dir_.path() / "state" / "tabulink" / name).string());
  }

  // Must stay the first member: stateHome_ and team_ take their paths from it while they are being
  // constructed, and it has to outlive stateHome_.
  TempDir dir_;
  // Points the state home into the test's folder for the life of the fixture, so logs are written
  // there and not in the home of whoever runs the tests.
  CStateHome stateHome_{(dir_.path() / "state").string()};
  // Three rows with two deliberate gaps: Bob has no city and Carol has no manager. Many counts
  // below follow from this: person,manager sets 2 edges and passes over 1 row, person,skill sets
  // 3, and person,city sets 2 values and passes over 1. Carol is both a person and a manager, so
  // the first of these creates 3 nodes, not 4.
  const std::string team_ = table(
      "Person,Manager,Skill,City\r\nAlice,Carol,welding,Pittsburgh\r\nBob,Carol,painting,\r\nCarol,,planning,"
      "Boston\r\n");
};

}  // namespace

// Runs four steps over one table and checks the account of each. Together they cover the ways a
// column may be named (any case, blanks around it, #N counted from 1), both spellings of an option
// with a value, and create-nodes being switched off and on between steps.
TEST_F(CommandLineTest, BuildRunsTheStepsInOrderAndAccountsForEveryRow) {
  // The create-nodes switches act on the steps after them. With it off, manager,city sets one
  // value: row 1 gives carol pittsburgh, row 2 has no city and row 3 no manager. With it on again,
  // #4,#4,location creates pittsburgh and boston and passes over Bob's empty cell.
  const CRun result = run({"build", "--table", team_, "--graph", " PERSON ,#2",
                           "--graph=person,skill,agent,Knowledge,skills", "--no-create-nodes", "--attribute",
                           "manager,city,agent,city", "--create-nodes", "--attribute", "#4,#4,location"});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(result.err, "");
  // The accounts quote each step as it was typed, blanks and capitals included, while the columns
  // were matched regardless of them. The last line appears because no step saves the network.
  EXPECT_EQ(result.out,
            "--graph  PERSON ,#2: 3 rows read, 2 edges set, 1 passed over (1 with an empty cell), 3 nodes created\n"
            "--graph person,skill,agent,Knowledge,skills: 3 rows read, 3 edges set, none passed over, 3 nodes "
            "created\n"
            "--attribute manager,city,agent,city: 3 rows read, 1 value set, 2 passed over (2 with an empty cell), "
            "0 nodes created\n"
            "--attribute #4,#4,location: 3 rows read, 2 values set, 1 passed over (1 with an empty cell), 2 nodes "
            "created\n"
            "Nothing was saved: add -o FILE to save the network\n");
  // The first log line is the table's path between 36 and 35 dashes, ended by CR LF, so the
  // compared prefix is 36 + the path's length + 35 + 2 bytes long.
  EXPECT_EQ(log("add_graph_logfile.txt").substr(0, 36 + team_.size() + 35 + 2),
            "------------------------------------" + team_ + "-----------------------------------\r\n");
  // Each step keeps its log, the second of a kind by its number.
  EXPECT_NE(log("add_graph_logfile.txt").find("graph id: agent x agent : agent x agent\r\n"), std::string::npos);
  // The id is made of the two node-set types in lower case although Knowledge was typed with a
  // capital; the fifth field, skills, is the graph's name and follows the colon. The first graph
  // was given no name and shows its id in both places.
  EXPECT_NE(log("add_graph_logfile_2.txt").find("graph id: agent x knowledge : skills\r\n"), std::string::npos);
  EXPECT_NE(log("add_attributes_logfile.txt").find("nodeset id: agent\r\n"), std::string::npos);
  EXPECT_NE(log("add_attributes_logfile_2.txt").find("nodeset id: location\r\n"), std::string::npos);
}

// Fixes the order in which a row's faults are tested, which decides the reason it is counted
// under.
TEST_F(CommandLineTest, MissingNodesWithCreateNodesOffAreCountedAsSuch) {
  // The network is empty and nodes may not be created, so no source is found. Carol's row also has
  // an empty manager, yet it is counted with the missing nodes: 3 for that reason and none for an
  // empty cell.
  const CRun result = run({"build", "--table", team_, "--no-create-nodes", "--graph", "person,manager"});
  EXPECT_EQ(result.status, kExitOk);
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
            "--graph person,manager: 3 rows read, 0 edges set, 3 passed over (3 naming a node that is missing while "
            "create-nodes is off), 0 nodes created");
  // A missing source decides before an empty target; a source that exists and an empty target make an empty cell.
  const CRun second =
      run({"build", "--table", team_, "--graph", "person,person", "--no-create-nodes", "--graph", "person,manager"});
  // The person,person step first creates alice, bob and carol, so each source now exists. Rows 1
  // and 2 then find carol as their target, and only row 3 falls through to the test for an empty
  // cell.
  EXPECT_EQ(second.status, kExitOk);
  EXPECT_NE(second.out.find("\n--graph person,manager: 3 rows read, 2 edges set, 1 passed over (1 with an empty "
                            "cell), 0 nodes created\n"),
            std::string::npos)
      << second.out;
}

// A failing step gives exit status 1 and two kinds of message: the box the window would show, and
// tabulink's own lines naming the step. Steps already done keep their accounts.
TEST_F(CommandLineTest, AFailingStepShowsItsBoxAndStopsTheRun) {
  const std::string missing = dir_.file("missing.csv");
  CRun result = run({"build", "--table", missing, "--graph", "a,b"});
  // Status 1 and not 2, although --graph a,b names columns of a table that could not be read: the
  // missing file is reported as the failure of the --table step, not as a wrong command line.
  EXPECT_EQ(result.status, kExitFailed);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "[Could not open the file] Load Error\ntabulink: " + missing +
                            ": No such file or directory\ntabulink: --table " + missing +
                            " failed; the steps after it did not run\n");

  // The quotation mark opened in the third line is never closed. The row x,y before it has been
  // taken by then.
  const std::string broken = table("a,b\r\nx,y\r\nz,\"w\r\n", "broken.csv");
  result = run({"build", "--table", broken, "--graph", "a,b", "--clear"});
  EXPECT_EQ(result.status, kExitFailed);
  // A step that fails midway still accounts for what it did: 1 row and 1 edge from x,y. The
  // --clear after it must not run, and no question about clearing shows up in the error text.
  EXPECT_EQ(result.out, "--graph a,b: 1 row read, 1 edge set, none passed over, 2 nodes created\n");
  EXPECT_EQ(result.err,
            "[Tabulink] No closing quotation mark in the line: z,\"w\n"
            "tabulink: --graph a,b failed; the steps after it did not run\n");
}

// A log that cannot be written is a notice: the network is changed and saved
// as usual, and the run succeeds.
// --log-dir puts every step's log in a folder of the user's choice (made
// when missing), --no-log keeps none; neither touches the state folder.
TEST_F(CommandLineTest, LogsGoWhereTheRunSays) {
  const std::filesystem::path state = dir_.path() / "state" / "tabulink";
  const std::filesystem::path logs = dir_.path() / "logs" / "run";
  // --log-dir stands after the first --graph step, yet that step's log is expected in the folder
  // too: the option holds for the whole run, not from its place onwards. The folder is two levels
  // deep and neither level exists beforehand.
  CRun result = run({"build", "--table", team_, "--graph", "person,manager", "--log-dir", logs.string(), "--graph",
                     "person,skill,agent,knowledge", "--attribute", "person,city"});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_NE(readFile((logs / "add_graph_logfile.txt").string()).find("graph id: agent x agent"), std::string::npos);
  EXPECT_NE(readFile((logs / "add_graph_logfile_2.txt").string()).find("graph id: agent x knowledge"),
            std::string::npos);
  EXPECT_NE(readFile((logs / "add_attributes_logfile.txt").string()).find("name = city"), std::string::npos);
  // The state folder must not even be created, here or in the run with --no-log below. That is why
  // the folder itself is tested and not the files in it.
  EXPECT_FALSE(std::filesystem::exists(state));

  result = run({"build", "--no-log", "--table", team_, "--graph", "person,manager", "--attribute", "person,city"});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(std::filesystem::exists(state));
}

// An attribute without a name is named after its value column, as a user
// means it; a name given stays.
TEST_F(CommandLineTest, AnAttributeWithoutANameIsNamedAfterItsColumn) {
  const std::string network = dir_.file("team.xml");
  // Three ways to the name: no fourth field at all, a fourth field left empty by the trailing
  // comma, and a name given. City is typed with a capital but becomes city, as column names are
  // put in lower case.
  const CRun result = run({"build", "--table", team_, "--attribute", "person,City", "--attribute",
                           "person,skill,agent,", "--attribute", "person,#2,agent,boss", "-o", network});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  const std::string saved = readFile(network);
  for (const char* name : {"name=\"city\"", "name=\"skill\"", "name=\"boss\""}) {
    EXPECT_NE(saved.find(name), std::string::npos) << name;
  }
  // An empty name anywhere in the saved file would mean that the trailing comma was taken as a
  // name.
  EXPECT_EQ(saved.find("name=\"\""), std::string::npos);
}

// A table of ten thousand columns: the list of its columns stops after 20.
TEST_F(CommandLineTest, AnUnknownColumnOfAWideTableListsTwentyColumns) {
  // Builds the header c1,c2,...,c10000 and, beside it, the list expected in the message, which
  // uses a comma and a blank between names and stops at c20. The rest is given as a number: 10000
  // - 20 = 9980.
  std::string header;
  std::string twenty;
  for (int i = 1; i <= 10000; ++i) {
    header += (i == 1 ? "" : ",") + ("c" + std::to_string(i));
    if (i <= 20) twenty += (i == 1 ? "" : ", ") + ("c" + std::to_string(i));
  }
  const std::string wide = table(header + "\r\n", "wide.csv");
  expectUsageError({"build", "--table", wide, "--graph", "c1,nosuch"},
                   "--graph c1,nosuch: unknown column \"nosuch\"; the columns are " + twenty + ", ... and 9980 more");
}

TEST_F(CommandLineTest, ALogThatCannotBeWrittenDoesNotStopTheRun) {
  // A plain file stands where a parent folder is needed, so creating the log folder beneath it
  // fails whatever rights the user running the tests has.
  writeFile(dir_.file("blocked"), "a file where the state folder should be");
  // Takes the place of the fixture's state home until the end of this test. It is a local, so it
  // is undone before the fixture's own is.
  const CStateHome blocked(dir_.file("blocked") + "/state");
  const std::string out = dir_.file("out.xml");
  const CRun result =
      run({"build", "--table", team_, "--graph", "person,manager", "--attribute", "person,city", "-o", out});
  EXPECT_EQ(result.status, kExitOk);
  const std::string folder = dir_.file("blocked") + "/state/tabulink/";
  // Each step that could not write its log gives its own notice, in step order, and no line says
  // that a step failed.
  EXPECT_EQ(result.err, "[Tabulink] Could not write the file: " + folder +
                            "add_graph_logfile.txt\n"
                            "[Tabulink] Could not write the file: " +
                            folder + "add_attributes_logfile.txt\n");
  EXPECT_TRUE(result.out.ends_with("Saved 1 node set, 3 nodes, 1 graph and 2 edges to " + out + "\n")) << result.out;
  EXPECT_TRUE(std::filesystem::exists(out));
}

// The window's texts name neither the file nor the cause: the command line
// adds both.
TEST_F(CommandLineTest, AFileThatCannotBeOpenedIsNamedWithTheSystemsReason) {
  // A folder in place of a file exists but cannot be read as one, which gives a different system
  // reason from a missing path. Both reasons must reach the user.
  const std::string folder = dir_.file("folder");
  std::filesystem::create_directory(folder);
  const std::string absent = dir_.file("absent/out.xml");
  const std::string headerAlone = dir_.file("alone.##h");
  writeFile(dir_.file("pair.dl"), "dl n=2 format=edgelist1\r\ndata:\r\n1 2\r\n");
  // Converting writes both halves of a UCINET pair; removing the data file afterwards leaves a
  // valid header alone. The conversion is asserted because the later cases mean nothing without
  // that header.
  ASSERT_EQ(run({"convert", dir_.file("pair.dl"), headerAlone}).status, kExitOk);
  std::filesystem::remove(dir_.file("alone.##d"));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The folder has no extension, so its convert case needs --from dl; without it the command would
  // stop earlier with a usage error about the format. The -o case is reported as --save, the
  // step's own name, and the message gives the path that failed even where that is not the path
  // typed.
  const Case cases[] = {
      {{"build", "--table", folder},
       "[Could not open the file] Load Error\ntabulink: " + folder + ": Is a directory\ntabulink: --table " + folder +
           " failed; the steps after it did not run\n"},
      {{"build", "--network", folder},
       "[Could not open the file] Load Error\ntabulink: " + folder + ": Is a directory\ntabulink: --network " + folder +
           " failed; the steps after it did not run\n"},
      {{"build", "-o", absent},
       "[Invalid stream: it has a bad state.] Save Error\ntabulink: " + absent +
           ": No such file or directory\ntabulink: --save " + absent + " failed; the steps after it did not run\n"},
      {{"convert", folder, dir_.file("x.csv"), "--from", "dl"},
       "tabulink: Could not open the file\ntabulink: " + folder + ": Is a directory\n"},
      // A UCINET header whose data file is missing names the data file.
      {{"convert", headerAlone, dir_.file("x.csv")},
       "tabulink: Could not open the file\ntabulink: " + dir_.file("alone.##d") + ": No such file or directory\n"},
      {{"summary", dir_.file("alone.##d")},
       "tabulink: Could not open the file\ntabulink: " + dir_.file("alone.##d") + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const CRun result = run(c.args);
    EXPECT_EQ(result.status, kExitFailed);
    EXPECT_EQ(result.err, c.err);
  }
}

// A reader's message names no file, as the window shows it beside the file:
// the command line names the file once, before the message, and leaves a
// message that names its file, and the window's box, as they are.
TEST_F(CommandLineTest, AReadersFailureNamesTheFileItIsAbout) {
  // Writes a file and answers its path, so each input below can be made and named in one
  // expression. Files whose path is not used, such as u.##d, only need to exist beside the others.
  const auto file = [&](std::string_view name, std::string_view content) {
    writeFile(dir_.file(name), content);
    return dir_.file(name);
  };
  const std::string gml = file("bad.gml", "graph [\n node [ id 1 ]\n edge [ source 1 target\n");
  const std::string pajek = file("bad.net", "*Vertices 2\n1 \"a\"\n*Arcs\n1 x\n");
  const std::string graphml = file("bad.graphml", "<graphml><graph><node id=\"a\"/><edge source=\"a\"/></graph>");
  const std::string dynetml = file("bad.xml", "<DynamicNetwork><MetaMatrix><nodes><nodeset type=\"agent\"><node>");
  const std::string dl = file("bad.dl", "dl n=2\ndata:\n1 x\n");
  // The header and its data file both exist, so the failure comes from reading the header's
  // content and not from a missing half of the pair.
  const std::string header = file("u.##h", "junk");
  file("u.##d", "junk");
  const std::string edges = file("e.csv", "source,target\nx,y\n");
  const std::string nodes = file("n.csv", "id,type\nx,agent\nx,agent\n");
  // No --nodes is given for this table: q-nodes.csv is picked up because it lies beside q.csv
  // under the matching name. The message about a quotation mark does not say which of the two was
  // being read, so both are named.
  const std::string quoted = file("q.csv", "source,target\n\"x\n");
  file("q-nodes.csv", "id\nx\n");
  const std::string picture = dir_.file("out.svg");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Each case goes through a different command, so naming the file is shown to hold for convert,
  // summary, info and draw alike. The expected text leaves out the leading "tabulink: ", which the
  // loop adds.
  const Case cases[] = {
      {{"convert", gml, dir_.file("out.xml")}, gml + ": Invalid GML at line 4: the value  is no number"},
      {{"summary", pajek}, pajek + ": Invalid Pajek at line 4: the edge x is no vertex number"},
      {{"info", graphml}, graphml + ": Invalid GraphML at line 1: an edge without a target"},
      {{"draw", dynetml, "-o", picture}, dynetml + ": Could not parse the element: <node>"},
      {{"summary", dl}, dl + ": Encountered an unexpected non-numeric value."},
      // The message names its file already.
      {{"summary", header}, "Invalid UCINET header file " + header + ": it ends early"},
      // An edge table's node table is a file of its own.
      {{"info", edges, "--from", "edges", "--nodes", nodes},
       nodes + ": Invalid node table at line 3: the id x is given twice"},
      {{"convert", quoted, dir_.file("q.xml"), "--from", "edges"},
       quoted + " or its node table " + dir_.file("q-nodes.csv") + ": No closing quotation mark in the line: \"x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args[1]);
    const CRun result = run(c.args);
    EXPECT_EQ(result.status, kExitFailed);
    // Comparing the whole text also catches a file that is named twice or a message spread over
    // two lines.
    EXPECT_EQ(result.err, "tabulink: " + c.err + "\n");
  }
  // build shows the window's box, its text as the window has it, and names
  // the file in the step that failed.
  const CRun build = run({"build", "--network", gml});
  EXPECT_EQ(build.status, kExitFailed);
  EXPECT_EQ(build.err, "[Invalid GML at line 4: the value  is no number] Load Error\ntabulink: --network " + gml +
                           " failed; the steps after it did not run\n");
}

// A line or a tag of megabytes is quoted by its first 200 bytes.
TEST_F(CommandLineTest, AMessageQuotesAtMostTheFirst200BytesOfALineOrTag) {
  // Three characters, a comma-quote start of the form a,\" without the backslash, and 4998 more
  // make the 5001 bytes the message reports. The count given is that of the whole line, not of the
  // part cut off.
  const std::string line = "a,\"" + std::string(4998, 'x');
  CRun result = run({"build", "--table", table("a,b\r\n" + line + "\r\n", "long.csv"), "--graph", "a,b"});
  EXPECT_EQ(result.status, kExitFailed);
  EXPECT_TRUE(result.err.starts_with("[Tabulink] No closing quotation mark in the line: " + line.substr(0, 200) +
                                     "... (5001 bytes)\n"))
      << result.err.substr(0, 400);

  // A node without an id, its title of 3000 bytes.
  const std::string tag = "<node id=\"\" title=\"" + std::string(3000, 'y') + "\">";
  // The tag is 19 bytes up to the title's value, 3000 of title and 2 to close it, which gives the
  // 3021 in the message. The missing id is what makes the element unreadable; its length only
  // affects how it is quoted.
  const std::string network = dir_.file("long.xml");
  writeFile(network, "<DynamicNetwork><MetaMatrix><nodes><nodeset type=\"agent\">" + tag + "</node>");
  result = run({"build", "--network", network});
  EXPECT_EQ(result.status, kExitFailed);
  EXPECT_TRUE(
      result.err.starts_with("[Could not parse the element: " + tag.substr(0, 200) + "... (3021 bytes)] Load Error\n"))
      << result.err.substr(0, 600);
}

// A table of wrong command lines with the reason each one gets. Every case must end with status 2
// and a single line, so a case that gets as far as running a step and failing shows up as status
// 1.
TEST_F(CommandLineTest, UsageErrorsExitWithTwoAndOneLineOfReason) {
  // Some cases name files such as a.dl that the test does not create; getting a usage error
  // instead of a missing file shows that options are checked before the input is opened. Unknown
  // columns are usage errors as well, so a table's header is read during the check. Tables made
  // inside the list are written while it is being built, before the first case runs. A column
  // number as large as #999999999999 is still reported as it was typed.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"frobnicate"}, "unknown command frobnicate"},
      {{"build"}, "build needs at least one step"},
      {{"build", "--tabel", "x"}, "unknown build step --tabel (did you mean --table?)"},
      {{"build", "--table"}, "missing table file name after --table"},
      {{"build", "-o"}, "missing network file name after -o"},
      {{"build", "-o", ""}, "missing network file name after -o"},
      {{"build", "--save="}, "missing network file name after --save"},
      {{"--version", "extra"}, "--version takes nothing after it, not extra"},
      {{"help", "me"}, "help: unknown command me"},
      {{"help", "biuld"}, "help: unknown command biuld (did you mean build?)"},
      {{"--help", "build"}, "--help takes nothing after it, not build"},
      {{"build", "--table", team_, "--graph", "#999999999999,#1"},
       "--graph #999999999999,#1: there is no column #999999999999; the table has 4 columns"},
      {{"build", "--table", table("", "empty.csv"), "--graph", "a,b"},
       "--graph a,b: the table " + dir_.file("empty.csv") + " has no columns"},
      {{"keys", "--table", table("\xEF\xBB\xBF\r\n", "mark.csv"), "--columns", "a", "-o", dir_.file("k.txt")},
       "the table " + dir_.file("mark.csv") + " has no columns"},
      {{"build", "--graph", "a"}, "--graph a: give at least two columns, SRC,TGT[,SRC_TYPE[,TGT_TYPE[,NAME]]]"},
      {{"build", "--attribute", ",b"}, "--attribute ,b: give at least two columns, NODE,VALUE[,NODESET[,NAME]]"},
      {{"build", "--graph", "a,b,agent,people"},
       "--graph a,b,agent,people: unknown node-set type \"people\"; the types are agent, knowledge, resource, task, "
       "organization, location, event, role"},
      {{"build", "--graph", "a,b"}, "--graph a,b: no table with columns is loaded; give --table FILE before it"},
      {{"build", "--table", team_, "--graph", "person,boss"},
       "--graph person,boss: unknown column \"boss\"; the columns are person, manager, skill, city"},
      {{"build", "--table", team_, "--attribute", "#5,#1"},
       "--attribute #5,#1: there is no column #5; the table has 4 columns"},
      {{"keys", "--table", team_, "--columns", "person"}, "keys needs -o FILE, the key file to write"},
      {{"keys", "--table", team_, "-o", dir_.file("k.txt")},
       "keys needs --columns C1,C2,..., the columns the key is made of"},
      {{"keys", "--table", team_, "--column", "person"}, "unknown keys option --column (did you mean --columns?)"},
      {{"convert", "a.dl", "b.csv", "--grpah", "x"}, "unknown option --grpah (did you mean --graph?)"},
      {{"summary", "a.dl", "--cvs"}, "unknown option --cvs (did you mean --csv?)"},
      {{"draw", "a.dl", "-o", "a.svg", "--layuot", "neato"}, "unknown option --layuot (did you mean --layout?)"},
      {{"convert", "a.dl", "b.csv", "--dialct", "neo4j"}, "unknown option --dialct (did you mean --dialect?)"},
      {{"info", "a.dl", "--jsn"}, "unknown option --jsn (did you mean --json?)"},
      {{"help", "inof"}, "help: unknown command inof (did you mean info?)"},
      // An option a command would do nothing with is refused.
      {{"summary", "a.dl", "--json"}, "unknown option --json"},
      {{"draw", "a.dl", "-o", "a.svg", "--csv"}, "unknown option --csv"},
      {{"biuld"}, "unknown command biuld (did you mean build?)"},
      {{"build", "-x"}, "unknown build step -x"},
      {{"build", "--no-log", "--log-dir", "logs"}, "give --log-dir or --no-log, not both"},
      {{"build", "--to", "graphml"}, "--to graphml: give it after the -o step it belongs to"},
      {{"build", "-o", "x", "--to", "dl"},
       "--to dl: a network is saved as dynetml, graphml, pajek, gml, gexf or edges"},
      {{"keys", "-o", "k.txt"}, "keys needs --table FILE"},
      {{"keys", "--table", team_, "--numeric", "--catenation", "-o", "k"}, "give --numeric or --catenation, not both"},
      {{"keys", "--table", team_, "--columns", "person,age", "-o", dir_.file("k.txt")},
       "--columns person,age: unknown column \"age\"; the columns are person, manager, skill, city"},
  };
  // A suggestion is part of the compared text, so both its presence for near misses and its
  // absence for words like frobnicate are held fixed.
  for (const auto& [args, reason] : cases) expectUsageError(args, reason);
}

// Follows one small graph through dl, csv and DyNetML, then shows how a command for a single graph
// treats a network that holds two.
TEST_F(CommandLineTest, ConvertAndSummaryMoveSingleGraphsBetweenFormats) {
  const std::string dl = dir_.file("g.dl");
  // Two edges on three nodes, numbered from 1: 1 to 2 with weight 5, and 3 to 1 with weight 1. In
  // the matrix these become the 5 in row 1, column 2 and the 1 in row 3, column 1.
  writeFile(dl, "dl n=3 format=edgelist1\r\ndata:\r\n1 2 5\r\n3 1 1\r\n");
  const std::string csv = dir_.file("g.csv");
  CRun result = run({"convert", dl, csv});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(result.out, "Converted " + dl + " (dl, 3 x 3, 2 edges) to " + csv + " (csv)\n");
  EXPECT_EQ(readFile(csv), "0,5,0\r\n0,0,0\r\n1,0,0\r\n");

  const std::string xml = dir_.file("g.xml");
  ASSERT_EQ(run({"convert", csv, xml}).status, kExitOk);
  // The matrix file has gone through DyNetML by now, so finding 0,5,0 again shows that the weight
  // and the node order survived both conversions.
  result = run({"summary", xml, "--csv"});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_NE(result.out.find("Dim    : 3 x 3"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("0,5,0"), std::string::npos) << result.out;

  // A network of several graphs names the one to take.
  const std::string network = dir_.file("team.xml");
  // Makes two graphs on purpose: agent x agent with 2 edges and agent x knowledge with 3.
  ASSERT_EQ(run({"build", "--table", team_, "--graph", "person,manager", "--graph", "person,skill,agent,knowledge",
                 "-o", network})
                .status,
            kExitOk);
  result = run({"convert", network, dir_.file("out.txt")});
  // Having to choose a graph is a matter of the command line, so this is status 2 and the message
  // lists the ids that --graph would accept.
  EXPECT_EQ(result.status, kExitUsage);
  EXPECT_EQ(result.err, "tabulink: " + network +
                            " holds several graphs; pick one with --graph ID (agent x agent, agent x knowledge); see "
                            "tabulink --help\n");
  result = run({"convert", network, dir_.file("out.txt"), "--graph", "agent x knowledge"});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  // Three persons by three skills, one edge a person. The size and the count would be 3 x 3 with 2
  // edges if the other graph had been taken.
  EXPECT_NE(result.out.find("(dynetml, 3 x 3, 3 edges)"), std::string::npos) << result.out;
}

// Checks that matrix labels and node-set types are kept when files holding several graphs are
// converted, and that --graph picks, refuses or takes all of them as the format allows.
TEST_F(CommandLineTest, EveryMatrixLabelAndClassSurvivesConvert) {
  const std::string dl = dir_.file("camp.dl");
  // Two matrices over the same three nodes, parted by the line ||. Each holds a single edge, likes
  // from ann to bob and helps from cy to ann with weight 2, so a mix-up of the two shows at once.
  writeFile(dl,
            "dl n=3 nm=2 format=el1 labels: ann bob cy matrix labels: likes helps data:\r\n1 2 1\r\n||\r\n3 1 2\r\n");
  // summary shows every graph unless --graph narrows it, by id or number.
  CRun result = run({"summary", dl});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_NE(result.out.find("Name   : likes\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Name   : helps\n"), std::string::npos) << result.out;
  // A graph can be picked by its id or by #N counted from 1, and both must show the same graph.
  // The check for likes makes sure the other one is really left out.
  for (const char* pick : {"helps", "#2"}) {
    result = run({"summary", dl, "--graph", pick});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_TRUE(result.out.starts_with("Type   : agent x agent\nName   : helps\n")) << result.out;
    EXPECT_EQ(result.out.find("likes"), std::string::npos) << result.out;
  }
  // Neither a missing choice nor the word all works for csv, which holds one matrix; the two get
  // different messages. Numbers count from 1 up to the number of graphs, so #3 is refused for a
  // file with two.
  const std::pair<std::vector<std::string>, std::string> usage[] = {
      {{"summary", dl, "--graph", "nosuch"}, dl + " has no graph with the id nosuch; it holds the graphs likes, helps"},
      {{"summary", dl, "--graph", "#3"}, dl + " has no graph #3; it holds the graphs likes, helps"},
      {{"convert", dl, dir_.file("x.csv")}, dl + " holds several graphs; pick one with --graph ID (likes, helps)"},
      {{"convert", dl, dir_.file("x.csv"), "--graph", "all"},
       "--graph all: a csv file holds one graph; pick one with --graph ID (likes, helps)"},
  };
  for (const auto& [args, reason] : usage) expectUsageError(args, reason);

  // Both matrices go to UCINET levels and back, labels and all.
  const std::string ucinet = dir_.file("camp.##h");
  result = run({"convert", dl, ucinet, "--graph", "all"});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  // The edges are counted over both matrices, 1 + 1 = 2, while the size is that of one of them.
  EXPECT_EQ(result.out, "Converted " + dl + " (dl, 2 graphs of 3 x 3, 2 edges) to " + ucinet + " (ucinet)\n");
  const std::string back = dir_.file("back.dl");
  ASSERT_EQ(run({"convert", ucinet, back, "--graph", "all"}).status, kExitOk);
  // The whole file is compared, so the order of the matrices, the node labels, the matrix labels
  // and the weight 2 must all come back from the UCINET pair.
  EXPECT_EQ(readFile(back),
            "DL N = 3\r\nFORMAT = EDGELIST1\r\nNM = 2\r\nLABELS:\r\nann\r\nbob\r\ncy\r\nMATRIX LABELS:\r\nlikes\r\n"
            "helps\r\nDATA:\r\n1 2 1\r\n||\r\n3 1 2\r\n");

  // A network goes to GraphML and back unchanged; --graph writes one graph alone.
  const std::string network = dir_.file("team.xml");
  ASSERT_EQ(run({"build", "--table", team_, "--graph", "person,manager", "--graph", "person,skill,agent,knowledge",
                 "--attribute", "person,city", "-o", network})
                .status,
            kExitOk);
  const std::string graphml = dir_.file("team.graphml");
  result = run({"convert", network, graphml});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  // The counts add up the two graphs: 3 persons and 3 skills make 6 nodes, and 2 manager edges
  // with 3 skill edges make 5.
  EXPECT_EQ(result.out, "Converted " + network + " (dynetml, 2 node sets, 6 nodes, 2 graphs, 5 edges) to " + graphml +
                            " (graphml)\n");
  ASSERT_EQ(run({"convert", graphml, dir_.file("again.xml")}).status, kExitOk);
  // Byte equality covers the city attribute and the node-set types as well, which the counts in
  // the message would not show.
  EXPECT_EQ(readFile(dir_.file("again.xml")), readFile(network));
  // The picked graph joins agents to knowledge, so both node sets and all 6 nodes stay; only the 2
  // manager edges are gone.
  result = run({"convert", network, dir_.file("one.graphml"), "--graph", "agent x knowledge"});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_NE(result.out.find("(dynetml, 2 node sets, 6 nodes, 1 graph, 3 edges)"), std::string::npos) << result.out;
}

// Tells failures of the input, status 1, from command lines that cannot be run, status 2, for
// convert.
TEST_F(CommandLineTest, ConvertReportsBadInputAndUsage) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string missing = dir_.file("missing.dl");
  // The check against writing over the input must see through spelling: ./g.dl is g.dl, and p.##D
  // is the data half of the pair that p.##h belongs to, whatever the case of its letters. Neither
  // input exists here, so the refusal comes before anything is read. Formats are also settled from
  // the names alone: a.dat fails for its extension and not for being absent.
  const Case cases[] = {
      {{"convert", missing, dir_.file("x.csv")},
       kExitFailed,
       "tabulink: Could not open the file\ntabulink: " + missing + ": No such file or directory\n"},
      {{"convert", dir_.file("g.dl"), dir_.file("./g.dl")},
       kExitUsage,
       "tabulink: convert would write " + dir_.file("./g.dl") +
           " over its input; give another OUT; see tabulink --help\n"},
      {{"convert", dir_.file("p.##h"), dir_.file("p.##D")},
       kExitUsage,
       "tabulink: convert would write " + dir_.file("p.##D") +
           " over its input; give another OUT; see tabulink --help\n"},
      {{"convert", "a.dl"}, kExitUsage, "tabulink: convert needs IN and OUT; see tabulink --help\n"},
      {{"convert", "a.dat", "b.csv"},
       kExitUsage,
       "tabulink: cannot tell the format of a.dat by its extension; give --from FORMAT; see tabulink --help\n"},
      {{"summary", "a.dl", "--to", "csv"}, kExitUsage, "tabulink: unknown option --to; see tabulink --help\n"},
      {{"convert", "a.dl", "b.x", "--to", "png"},
       kExitUsage,
       "tabulink: unknown format png (one of raw, csv, dl, ucinet, dynetml, graphml, pajek, gml, gexf, edges); see "
       "tabulink --help\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const CRun result = run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
  }
}

// A graph of a few edges on many nodes is a matrix of terabytes: it is
// written only when asked for, and summarised as a list of its edges.
TEST_F(CommandLineTest, AHugeMatrixIsRefusedUnlessForcedAndSummarisedAsAList) {
  // Two edges on a million nodes: the file is tiny, but as a matrix it has 1000000 x 1000000 =
  // 10^12 cells. At 2 bytes a cell in text that is 2000000000000 bytes, and at 4 bytes a cell in a
  // UCINET data file 4000000000000.
  const std::string dl = dir_.file("sparse.dl");
  writeFile(dl, "dl n=1000000 format=el1 data:\r\n1 1\r\n3 999999 2.5\r\n");
  const std::string refusal =
      "tabulink: The matrix of 1000000 x 1000000 cells would take at least 2000000000000 bytes, more than 1 GiB; "
      "give --force to write it all the same\n";
  // The three formats that write every cell. Each must be refused before the output is opened, so
  // that no empty or partial file is left behind.
  for (const char* out : {"out.csv", "out.txt", "out.##h"}) {
    SCOPED_TRACE(out);
    const CRun result = run({"convert", dl, dir_.file(out)});
    EXPECT_EQ(result.status, kExitFailed);
    // The name is compared as a std::string because out is a const char*; comparing two pointers
    // would test addresses and not the text.
    EXPECT_EQ(result.err, out == std::string("out.##h")
                              ? "tabulink: The matrix of 1000000 x 1000000 cells would take at least 4000000000000 "
                                "bytes, more than 1 GiB; give --force to write it all the same\n"
                              : refusal);
    EXPECT_FALSE(std::filesystem::exists(dir_.file(out)));
  }
  // A dl file can hold the edges as a list, so its size follows the 2 edges and the limit does not
  // apply.
  EXPECT_EQ(run({"convert", dl, dir_.file("out.dl")}).status, kExitOk);

  CRun result = run({"summary", dl});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  // Nodes are given by their numbers and an edge without a weight in the file counts as 1, hence 1
  // 1 1 for the line "1 1".
  EXPECT_EQ(
      result.out,
      "Type   : agent x agent\nName   : agent x agent\nDim    : 1000000 x 1000000\nEdges  :\n1 1 1\n3 999999 2.5\n");
  result = run({"summary", dl, "--csv"});
  EXPECT_TRUE(result.out.ends_with("Edges  :\n1,1,1\n3,999999,2.5\n")) << result.out;

  // A dense one is printed as a matrix, and refused past the limit.
  const std::string dense = dir_.file("dense.dl");
  // 2 x 600000000 cells at 2 bytes each are 2400000000 bytes, over the limit of 1 GiB, although
  // there are only two rows.
  writeFile(dense, "dl nr=2 nc=600000000 format=el1 data:\r\n1 1\r\n");
  result = run({"summary", dense});
  EXPECT_EQ(result.status, kExitFailed);
  EXPECT_EQ(result.err,
            "tabulink: The matrix of 2 x 600000000 cells would take at least 2400000000 bytes, more "
            "than 1 GiB; give --force to write it all the same\n");
  const std::string small = dir_.file("small.dl");
  writeFile(small, "dl nr=2 nc=3 format=el1 data:\r\n1 1\r\n");
  result = run({"summary", small, "--force"});
  // --force changes nothing for a matrix that is under the limit: it is printed cell by cell as
  // usual, one line a row.
  EXPECT_TRUE(result.out.ends_with("Edges  :\n1 0 0\n0 0 0\n")) << result.out;
}

// A file that reads as no graph fails, rather than being converted to a file
// that reads as nothing.
TEST_F(CommandLineTest, AnInputWithoutAGraphFailsConvertAndSummary) {
  // The length is passed because the bytes contain NULs, and building the string from the literal
  // alone would stop at the first one. The literal is split after the first escape because D and A
  // are hexadecimal digits and would be read as part of it.
  const std::string zeroLevels(
      "\x05"
      "DATE:\0\0\0\0\0\0\0\0\x02\0\x07\x03\0\x02\0\x02\0\0\0\0\0\0\0",
      29);
  // Inputs that are empty or hold too little to make a graph, over three formats. The one with a
  // NUL inside its text also needs its length given, or it would be cut short at that byte.
  const std::pair<std::string, std::string> inputs[] = {
      {"empty.dl", ""},
      {"header.dl", "dl n=2\r\n"},
      {"nul.dl", std::string("dl n=2 labels: a\0b data:\r\n1 0\r\n0 1\r\n", 37)},
      {"none.##h", zeroLevels},
      {"none.xml", "<DynamicNetwork><MetaMatrix><nodes/><networks/></MetaMatrix></DynamicNetwork>"},
  };
  // The header none.##h needs a data file beside it; otherwise the command would fail because that
  // file is missing and never come to the question of graphs.
  writeFile(dir_.file("none.##d"), "");
  for (const auto& [name, content] : inputs) {
    SCOPED_TRACE(name);
    const std::string in = dir_.file(name);
    writeFile(in, content);
    const std::string out = dir_.file("out.dl");
    CRun result = run({"convert", in, out});
    EXPECT_EQ(result.status, kExitFailed);
    EXPECT_EQ(result.err, "tabulink: " + in + " holds no graph\n");
    // The same output name is used for each input, so a file left by one of them would be noticed
    // here at the latest by the next.
    EXPECT_FALSE(std::filesystem::exists(out));
    result = run({"summary", in});
    EXPECT_EQ(result.status, kExitFailed);
    EXPECT_EQ(result.err, "tabulink: " + in + " holds no graph\n");
    EXPECT_EQ(result.out, "");
  }

  // "begin:" and "start:" open the data as "data:" does.
  const std::string begin = dir_.file("begin.dl");
  // Uses the longer names nrow, ncol and nmat and a matrix that is not square, so rows and columns
  // taken the wrong way round would show in the csv.
  writeFile(begin, "dl nrow=2 ncol=3 nmat=1 begin:\r\n1 2 3\r\n4 5 6\r\n");
  const CRun result = run({"convert", begin, dir_.file("begin.csv")});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(readFile(dir_.file("begin.csv")), "1,2,3\r\n4,5,6\r\n");
}

// Covers both kinds of key and the refusal to write the keys over the table they come from.
TEST_F(CommandLineTest, KeysWritesNumericAndCatenationKeyFiles) {
  const std::string keys = dir_.file("keys.txt");
  // The columns are given as Manager,#1 but reported as person, manager: they are used in the
  // table's order, not in the order typed.
  CRun result = run({"keys", "--table", team_, "--columns", "Manager,#1", "--numeric", "-o", keys});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(result.out, "Saved numeric keys of person, manager to " + keys + "\n");
  // Numeric keys count from 1. The three rows differ in their person, so each gets a number of its
  // own.
  EXPECT_EQ(readFile(keys), "Key\r\n1\r\n2\r\n3\r\n");

  // Without --numeric the cells are joined, in lower case, by an underscore. Bob's empty city adds
  // nothing, so his key is painting with no underscore after it.
  result = run({"keys", "--table", team_, "--columns", "skill,city", "-o", keys});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(readFile(keys), "Key\r\nwelding_pittsburgh\r\npainting\r\nplanning_boston\r\n");

  result = run({"keys", "--table", team_, "--columns", "person", "-o", team_});
  EXPECT_EQ(result.status, kExitUsage);
  EXPECT_EQ(result.err, "tabulink: -o " + team_ +
                            ": it is the table the keys are made from; give another file; see "
                            "tabulink --help\n");
  // The table must still have its rows: the refusal has to come before the output is opened, since
  // opening it for writing would already empty it.
  EXPECT_NE(readFile(team_).find("Alice,Carol"), std::string::npos);
}

// Every command answers --help, and help COMMAND, with its own synopsis and
// options, and nothing of the other commands'.
TEST_F(CommandLineTest, EveryCommandHasItsOwnHelp) {
  struct Case {
    std::string command;
    std::vector<std::string> shown;
    std::string notShown;
  };
  // Each case names pieces that must be in the command's help and the synopsis of another command
  // that must not be, which would show up if the general help were printed instead.
  const Case cases[] = {
      {"build",
       {"tabulink build STEP...", "--table FILE", "--log-dir DIR", "--no-log", "-o - --to graphml"},
       "tabulink keys"},
      {"keys", {"tabulink keys --table FILE --columns C1,C2,...", "--numeric", "-o FILE"}, "tabulink build"},
      {"convert", {"tabulink convert IN OUT", "--from FORMAT", "IN may be - for standard input"}, "tabulink summary"},
      {"summary", {"tabulink summary IN", "--csv"}, "tabulink convert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const CRun help = run({"help", c.command});
    EXPECT_EQ(help.status, kExitOk);
    EXPECT_EQ(help.err, "");
    for (const std::string& text : c.shown) EXPECT_NE(help.out.find(text), std::string::npos) << text;
    EXPECT_EQ(help.out.find(c.notShown), std::string::npos);
    // Both spellings must give exactly the text of help COMMAND, so there is one help text for a
    // command whichever way it is asked for.
    for (const char* option : {"--help", "-h"}) {
      const CRun own = run({c.command, option});
      EXPECT_EQ(own.status, kExitOk);
      EXPECT_EQ(own.out, help.out);
    }
    // Wherever it stands among the options.
    EXPECT_EQ(run({c.command, "--from", "dl", "--help"}).out, help.out);
  }
}

namespace {

// The words the completion script offers for `words`, the word being
// completed last, each on a line of its own, a line break first.
std::string completionOf(const TempDir& dir, const std::string& words) {
  // Plays the part of the shell: sources the completion script, sets the words and the index of
  // the last one, calls _tabulink and prints what it left in COMPREPLY. For "tabulink build -"
  // there are three words, so the index is 2. The words are pasted in as shell text, so '' stands
  // for an empty word being completed.
  const std::string script = "source '" TABULINK_COMPLETION "'; COMP_WORDS=(" + words +
                             "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _tabulink; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const std::string out = dir.file("completion.txt");
  // The script goes through a file so that its own quotes need no second layer of quoting inside
  // the command given to the shell.
  writeFile(dir.file("completion.sh"), script);
  const int raw = std::system(("bash '" + dir.file("completion.sh") + "' >'" + out + "'").c_str());
  // The exit status is checked because a shell that could not run the script would leave an empty
  // answer, which reads like a completion without offers.
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  // The line break put in front lets offers() find the first word by the same pattern as the
  // others.
  return "\n" + readFile(out);
}

// "a, b, c" as its words.
std::vector<std::string> listWords(std::string_view list) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < list.size();) {
    // At the last word find gives npos, and the minimum turns that into the end of the list. For
    // "a, b" the first round takes 0 to 1 and moves on to 3, the second takes 3 to 4 and moves to
    // 6, past the end, which stops the loop. An empty list gives no words.
    const std::size_t end = std::min(list.find(", ", at), list.size());
    words.emplace_back(list.substr(at, end - at));
    at = end + 2;
  }
  return words;
}

// Looks for the word with a line break on both sides, so --graph is not found in a longer option
// that starts the same way. This relies on the leading line break completionOf puts in.
bool offers(const std::string& offered, std::string_view word) {
  return offered.find("\n" + std::string(word) + "\n") != std::string::npos;
}

// The list of a usage error's "(one of a, b, c)".
std::vector<std::string> oneOf(const std::string& message) {
  // "(one of " is 8 characters long, which is where the list starts; it ends at the next closing
  // parenthesis. A message without such a list gives one odd word holding the message itself,
  // which no completion offers, so the test that uses it fails and shows why.
  const std::size_t start = message.find("(one of ");
  if (start == std::string::npos) return {"(none in: " + message + ")"};
  const std::size_t from = start + 8;
  return listWords(std::string_view(message).substr(from, message.find(')', from) - from));
}

}  // namespace

// The completion script offers every option a command's help names in its
// synopsis and its option lines.
TEST_F(CommandLineTest, TheCompletionScriptOffersWhatTheHelpNames) {
  for (const std::string_view command : commandNames()) {
    if (command == "help") continue;
    SCOPED_TRACE(command);
    // A lone dash as the word being completed asks for options and not for file names or commands.
    const std::string offered = completionOf(dir_, "tabulink " + std::string(command) + " -");
    std::istringstream help(run({"help", std::string(command)}).out);
    // The synopsis runs up to the first empty line. After it only lines that start with an option
    // are read, so options mentioned in running text or in examples are not demanded of this
    // command.
    bool synopsis = true;
    for (std::string line; std::getline(help, line);) {
      if (line.empty()) synopsis = false;
      const bool optionLine = line.starts_with("  -") || line.starts_with("    -");
      if (!synopsis && !optionLine) continue;
      // Takes each dash that follows a blank. In "  -o FILE" the blank before the dash is at 1 and
      // the first character outside a-z and dash at 4, so the option is the 4 - 1 - 1 = 2
      // characters -o. An option at the very end of a line gives npos, and substr then stops at
      // the line's end.
      for (std::size_t at = line.find(" -"); at != std::string::npos; at = line.find(" -", at + 1)) {
        const std::size_t end = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
        const std::string option = line.substr(at + 1, end - at - 1);
        // A single dash stands for standard input or output and is no option, so it is passed
        // over.
        if (option.size() < 2 || option == "--") continue;
        EXPECT_TRUE(offers(offered, option)) << option << " in: " << line;
      }
    }
  }
}

// Every option a command's parser takes is in its help and its completion,
// and every command is completed, so that neither drifts from the parsers.
TEST_F(CommandLineTest, HelpAndCompletionNameEveryOptionOfEveryCommand) {
  // An empty last word asks for whatever may stand there: the commands after tabulink, and the
  // commands again after help.
  const std::string commandsOffered = completionOf(dir_, "tabulink ''");
  const std::string helpOffered = completionOf(dir_, "tabulink help ''");
  for (const std::string_view command : commandNames()) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(offers(commandsOffered, command));
    if (command == "help") continue;
    EXPECT_TRUE(offers(helpOffered, command));
    const std::string help = run({"help", std::string(command)}).out;
    const std::string offered = completionOf(dir_, "tabulink " + std::string(command) + " -");
    EXPECT_TRUE(offers(offered, "--help"));
    // The options come from the parsers' own lists, so one added to a parser without a word in the
    // help or the completion fails here by name.
    for (const std::string_view option : commandOptions(command)) {
      EXPECT_TRUE(offers(offered, option)) << option;
      bool inHelp = false;
      // Goes through the places where the option's text occurs until one is a word of its own. A
      // hit inside a longer option does not count: -o is also found in --passed-over, but there a
      // d stands before it.
      for (std::size_t at = help.find(option); at != std::string::npos && !inHelp; at = help.find(option, at + 1)) {
        const std::size_t end = at + option.size();
        inHelp = (at == 0 || help[at - 1] == ' ' || help[at - 1] == '[') &&
                 (end == help.size() || std::string_view(" ]\n=,").find(help[end]) != std::string_view::npos);
      }
      EXPECT_TRUE(inHelp) << option;
    }
  }
}

// The values an option takes are the program's own: encodings, formats,
// dialects, duplicate policies, layouts and the formats a build saves.
TEST_F(CommandLineTest, TheCompletionOffersTheValuesTheOptionsTake) {
  // The expected words come from the tables and lists the program itself uses, so a value added
  // there must also be added to the completion script.
  std::vector<std::string> policies;
  for (const auto& [word, policy] : kDuplicatePolicyWords) policies.emplace_back(word);
  const std::vector<std::string> formats = listWords(kGraphFileFormatWords);
  // Each pair is a command line with an empty last word and the values that must be offered for
  // it. The layouts are read out of the usage error for the unknown layout ?, as that message
  // lists them.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"tabulink build --encoding ''", {std::begin(kEncodingNames), std::end(kEncodingNames)}},
      {"tabulink keys --encoding ''", {std::begin(kEncodingNames), std::end(kEncodingNames)}},
      {"tabulink convert --from ''", formats},
      {"tabulink convert x --to ''", formats},
      {"tabulink info --from ''", formats},
      {"tabulink convert --dialect ''", listWords(kEdgeTableDialectWords)},
      {"tabulink build --duplicates ''", policies},
      {"tabulink convert --duplicates ''", policies},
      {"tabulink draw --layout ''", oneOf(run({"draw", "x", "-o", "x.svg", "--layout", "?"}).err)},
  };
  for (const auto& [words, values] : cases) {
    SCOPED_TRACE(words);
    const std::string offered = completionOf(dir_, words);
    // This direction finds values that are missing from the completion; a value offered too many
    // is not noticed here. Layouts and the formats of build are therefore also checked the other
    // way round below.
    for (const std::string& value : values) EXPECT_TRUE(offers(offered, value)) << value;
  }
  // The layouts the usage error lists, and no other, are the layouts.
  const std::string layouts = completionOf(dir_, "tabulink draw --layout ''");
  // The answer begins with a line break, so the first line read is empty and has to be skipped.
  std::istringstream each(layouts);
  for (std::string layout; std::getline(each, layout);) {
    if (!layout.empty()) {
      EXPECT_TRUE(isPictureLayout(layout)) << layout;
    }
  }
  // build -o saves the network formats: offered for --to exactly when taken.
  const std::string saved = completionOf(dir_, "tabulink build -o x --to ''");
  // Goes through all graph file formats, including those that build cannot save, such as dl, so
  // that the completion must both offer the right ones and hold back the others.
  for (const std::string& format : formats) {
    bool taken = true;
    try {
      // Asks the real parser. The steps are only read and not run, so nothing is saved to x, and a
      // refused format is told by the exception. The arguments start after the word build, as for
      // runBuild.
      readBuildSteps({"-o", "x", "--to", format});
    } catch (const std::exception&) {
      taken = false;
    }
    EXPECT_EQ(offers(saved, format), taken) << format;
  }
}

// The general help must show the steps of build, the keys command and a worked example, since it
// is the text the usage errors send people to.
TEST_F(CommandLineTest, HelpListsEveryStepWithAnExample) {
  const CRun result = run({"--help"});
  EXPECT_EQ(result.status, kExitOk);
  for (const char* step :
       {"--network FILE", "--table FILE", "--graph SRC,TGT", "--attribute NODE,VALUE", "--create-nodes",
        "--no-create-nodes", "--clear", "-o FILE", "tabulink keys", "--graph person,manager", "-o team.xml"}) {
    EXPECT_NE(result.out.find(step), std::string::npos) << step;
  }
  EXPECT_TRUE(run({"--version"}).out.starts_with("tabulink "));
}

// Starts the built program itself, to check what the captured runs cannot: that the status reaches
// the shell, that the two streams are kept apart, and that standard input can be read.
TEST_F(CommandLineTest, TheProgramAnswersItsExitStatuses) {
  const std::string out = dir_.file("out.txt");
  const std::string err = dir_.file("err.txt");
  const auto status = [&](const std::string& args) {
    // The state home is set in front of the command so that the child process logs into the test's
    // folder. The arguments are pasted in unquoted, which lets a caller add quotes or a
    // redirection of its own.
    const std::string command = "XDG_STATE_HOME='" + (dir_.path() / "state").string() + "' '" TABULINK_PROGRAM "' " +
                                args + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    // A program ended by a signal has no exit status; -1 equals none of the expected ones, so a
    // crash cannot pass for a failure with status 1.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  EXPECT_EQ(status("build --table '" + team_ + "' --graph person,manager"), 0);
  EXPECT_TRUE(readFile(out).starts_with("--graph person,manager: 3 rows read"));
  EXPECT_EQ(readFile(err), "");
  // The log names the nodes in lower case although the table has Alice and Carol, as node ids are
  // made from the lowered cells.
  EXPECT_NE(log("add_graph_logfile.txt").find("created edge (alice , carol)\r\n"), std::string::npos);

  EXPECT_EQ(status("build --table '" + dir_.file("none.csv") + "'"), 1);
  // Only the first line, 37 bytes with its line break, is compared here; the captured runs above
  // check the rest of such a message.
  EXPECT_EQ(readFile(err).substr(0, 37), "[Could not open the file] Load Error\n");
  EXPECT_EQ(status("build --bogus"), 2);
  EXPECT_EQ(readFile(err), "tabulink: unknown build step --bogus; see tabulink --help\n");

  // A reader's failure on standard input names it so.
  writeFile(dir_.file("bad.gml"), "graph [\n node [ id 1 ]\n edge [ source 1 target\n");
  // With standard input there is no file name to take the format from, hence --from gml.
  EXPECT_EQ(status("info - <'" + dir_.file("bad.gml") + "' --from gml"), 1);
  EXPECT_EQ(readFile(err), "tabulink: standard input: Invalid GML at line 4: the value  is no number\n");
}

TEST_F(CommandLineTest, TheReadmeExampleGivesANetworkFileAndBothLogs) {
  const std::string network = dir_.file("team.xml");
  // Runs on the example table in the source tree, so a change to that file changes the counts
  // expected below.
  const CRun result = run({"build", "--table", sourcePath("examples/team.csv"), "--graph", "person,manager", "--graph",
                           "person,skill,agent,knowledge", "--attribute", "person,location,agent,city", "-o", network});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.out.ends_with("Saved 2 node sets, 9 nodes, 2 graphs and 9 edges to " + network + "\n"))
      << result.out;
  EXPECT_NE(readFile(network).find("<graph sourceType=\"agent\" targetType=\"knowledge\""), std::string::npos);
  EXPECT_NE(log("add_graph_logfile_2.txt").find("graph id: agent x knowledge : agent x knowledge\r\n"),
            std::string::npos);
  // The two blanks before pittsburgh are part of the log's format and not a slip in this test.
  EXPECT_NE(log("add_attributes_logfile.txt").find("name = city, value =  pittsburgh\r\n"), std::string::npos);

  // The saved network is a starting point of its own.
  const CRun again =
      run({"build", "--network", network, "--clear", "--network", network, "--save", dir_.file("b.xml")});
  // Loads the network, clears it and loads it again before saving. The question about clearing
  // answers itself with Yes and is shown on the error stream, and it does not make the run fail.
  EXPECT_EQ(again.status, kExitOk) << again.err;
  EXPECT_EQ(again.err, "[Tabulink] Are you sure you want to clear the network? (Yes)\n");
  // Equal bytes show two things: loading and saving loses nothing, and clearing leaves nothing
  // behind that the second load would add to.
  EXPECT_EQ(readFile(dir_.file("b.xml")), readFile(network));

  const CRun notANetwork = run({"build", "--network", team_, "-o", dir_.file("c.xml")});
  EXPECT_EQ(notANetwork.status, kExitFailed);
  EXPECT_EQ(notANetwork.err,
            "[The file is not a DyNetML document: it holds no MetaMatrix element.] Load Error\n"
            "tabulink: --network " +
                team_ + " failed; the steps after it did not run\n");
  // The load failed, so the -o step after it must not have run.
  EXPECT_FALSE(std::filesystem::exists(dir_.file("c.xml")));
}

// A step without --undirected into an undirected graph it loaded sets each
// pair both ways, joined under its policy; build and convert count a pair once.
TEST_F(CommandLineTest, AStepIntoAnUndirectedGraphKeepsItOneEdgeAPairAndEveryCountSaysSo) {
  const std::string network = dir_.file("pair.xml");
  // One undirected edge between a and b with weight 4, and a third node c without edges.
  writeFile(network,
            "<DynamicNetwork><MetaMatrix><nodes><nodeset type=\"agent\"><node id=\"a\"/><node id=\"b\"/>"
            "<node id=\"c\"/></nodeset></nodes><networks><graph sourceType=\"agent\" targetType=\"agent\" "
            "isDirected=\"false\"><edge source=\"a\" target=\"b\" value=\"4\"/></graph></networks>"
            "</MetaMatrix></DynamicNetwork>");
  const std::string out = dir_.file("out.xml");
  // The row b,a,1 names the loaded pair the other way round, and under sum it must join it: 4 + 1
  // = 5. The row c,b,2 makes a new pair. That leaves 2 edges, where counting both directions would
  // give 4.
  const CRun result = run({"build", "--network", network, "--table", table("s,t,w\r\nb,a,1\r\nc,b,2\r\n", "st.csv"),
                           "--graph", "s,t", "--weight", "w", "--duplicates", "sum", "-o", out});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_TRUE(result.out.ends_with("Saved 1 node set, 3 nodes, 1 graph and 2 edges to " + out + "\n")) << result.out;
  const std::string saved = readFile(out);
  EXPECT_NE(saved.find("<edge source=\"a\" target=\"b\" type=\"double\" value=\"5\"/>"), std::string::npos) << saved;
  // The row said c to b, but the pair is saved once with b as its source.
  EXPECT_NE(saved.find("<edge source=\"b\" target=\"c\" type=\"double\" value=\"2\"/>"), std::string::npos) << saved;
  // No edge may have a as its target: that would be the pair a, b written a second time from its
  // other end.
  EXPECT_EQ(saved.find("target=\"a\""), std::string::npos) << saved;

  const std::string again = dir_.file("again.xml");
  const CRun converted = run({"convert", out, again});
  EXPECT_EQ(converted.status, kExitOk) << converted.err;
  EXPECT_EQ(converted.out,
            "Converted " + out + " (dynetml, 1 node set, 3 nodes, 1 graph, 2 edges) to " + again + " (dynetml)\n");
  // Converting the saved file to its own format must give it back unchanged, so the pairs are not
  // doubled or turned round on loading either.
  EXPECT_EQ(readFile(again), saved);
}

// Sums are made in double and stay finite: a hundred thousand tenths are ten
// thousand, a sum past the range of a float is the largest float, and the
// file saved holds both as numbers that load back.
TEST_F(CommandLineTest, SummedWeightsKeepTheirPrecisionAndStayNumbers) {
  // Adding 0.1 a hundred thousand times in single precision would drift visibly from 10000. The
  // second pair of rows adds up to 6e38, which a double holds but a float, with its largest value
  // near 3.40282e38, does not.
  std::string rows = "s,t,w\r\n";
  for (int i = 0; i < 100000; ++i) rows += "alice,bob,0.1\r\n";
  rows += "alice,carol,3e38\r\nalice,carol,3e38\r\n";
  const std::string network = dir_.file("sums.xml");
  const CRun result = run({"build", "--table", table(rows, "sums.csv"), "--graph", "s,t", "--weight", "w",
                           "--duplicates", "sum", "-o", network});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  const std::string saved = readFile(network);
  EXPECT_NE(saved.find("<edge source=\"alice\" target=\"bob\" type=\"double\" value=\"10000\"/>"), std::string::npos)
      << saved;
  // The sum past the range is written as the largest float and not as an infinity. The exponent
  // has three digits in this format.
  EXPECT_NE(saved.find("<edge source=\"alice\" target=\"carol\" type=\"double\" value=\"3.40282e+038\"/>"),
            std::string::npos)
      << saved;
  const CRun converted = run({"convert", network, dir_.file("again.xml")});
  EXPECT_EQ(converted.status, kExitOk) << converted.err;
  // Both edges must be read back; a weight that did not parse as a number would show here.
  EXPECT_NE(converted.out.find(", 2 edges)"), std::string::npos) << converted.out;
}

// Follows the options that belong to a --graph step: a weight column, a policy for repeated pairs,
// undirected edges and the list of rows passed over.
TEST_F(CommandLineTest, GraphOptionsWeighJoinAndListWhatWasPassedOver) {
  // Two rows name the same pair in opposite directions, one has no target and one has a weight
  // that is a word.
  const std::string calls =
      table("from,to,minutes\r\nann,bob,2\r\nbob,ann,3\r\nann,,1\r\ncarl,ann,soon\r\n", "calls.csv");
  const std::string passed = dir_.file("passed.csv");
  const std::string network = dir_.file("calls.xml");
  CRun result = run({"build", "--table", calls, "--graph", "from,to", "--weight", "Minutes", "--duplicates", "SUM",
                     "--undirected", "--passed-over", passed, "-o", network});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(result.err, "");
  // The 2 edges set count rows, not pairs: both rows go to the one edge of ann and bob. Only 2
  // nodes are created because a row with a bad weight is passed over before its nodes are made, so
  // carl never appears.
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
            "--graph from,to: 4 rows read, 2 edges set, 2 passed over (1 with an empty cell, 1 with a weight that is "
            "not a number), 2 nodes created; the rows passed over are listed in " +
                passed);
  EXPECT_EQ(readFile(passed),
            "line,reason,cells\r\n4,empty target,\"ann,,1\"\r\n5,weight not a number,\"carl,ann,soon\"\r\n");
  const std::string saved = readFile(network);
  EXPECT_NE(saved.find("isDirected=\"false\">\r\n"), std::string::npos) << saved;
  // Undirected and summed, the pair becomes one edge of weight 2 + 3 = 5.
  EXPECT_NE(saved.find("<edge source=\"ann\" target=\"bob\" type=\"double\" value=\"5\"/>"), std::string::npos)
      << saved;
  EXPECT_EQ(saved.find("target=\"ann\""), std::string::npos) << saved;

  // With nothing passed over the account names no file; the file still says so.
  result = run({"build", "--table", team_, "--graph", "person,skill", "--passed-over", passed});
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
            "--graph person,skill: 3 rows read, 3 edges set, none passed over, 6 nodes created");
  EXPECT_EQ(readFile(passed), "line,reason,cells\r\n");

  // A report that cannot be written fails the step before the table is read.
  const std::string nowhere = dir_.file("none/passed.csv");
  // The folder none does not exist, so the report cannot be created.
  result = run({"build", "--table", calls, "--graph", "from,to", "--passed-over", nowhere, "-o", network});
  EXPECT_EQ(result.status, kExitFailed);
  EXPECT_EQ(result.err, "[Tabulink] Could not write the file: " + nowhere +
                            "\ntabulink: --graph from,to failed; the steps after it did not run\n");
  // It read nothing, so it says only why it failed.
  EXPECT_EQ(result.out, "");
  // The network file from the first run must be untouched, since the -o step comes after the one
  // that failed.
  EXPECT_EQ(readFile(network), saved);
}

// Options such as --weight and --undirected change the --graph step right before them. Cases here
// place them wrongly, repeat them or give them values that cannot work.
TEST_F(CommandLineTest, GraphOptionsThatCannotRunAreUsageErrors) {
  // A --table between the --graph step and its option is enough to part them. The cases with a,b
  // load no table, and yet the option is what the message is about, so placement and values are
  // checked before columns are looked up. Repeating an option is refused even when both times say
  // the same.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"build", "--duplicates", "sum", "--graph", "a,b"},
       "--duplicates sum: give it after the --graph step it belongs to"},
      {{"build", "--undirected"}, "--undirected: give it after the --graph step it belongs to"},
      {{"build", "--graph", "a,b", "--table", team_, "--weight", "c"},
       "--weight c: give it after the --graph step it belongs to"},
      {{"build", "--graph", "a,b", "--duplicates", "mean"},
       "--duplicates mean: unknown policy; the policies are last, first, count, sum, max"},
      {{"build", "--graph", "a,b", "--undirected", "--undirected"}, "--undirected: given twice for --graph a,b"},
      {{"build", "--graph", "a,b,agent,task", "--undirected"},
       "--undirected: --graph a,b,agent,task joins two node-set types; an undirected graph joins the nodes of one"},
      {{"build", "--graph", "a,b", "--weight"}, "missing weight column after --weight"},
      {{"build", "--table", team_, "--graph", "person,manager", "--weight", "hours"},
       "--weight hours: unknown column \"hours\"; the columns are person, manager, skill, city"},
  };
  for (const auto& [args, reason] : cases) expectUsageError(args, reason);
}

// Loads a file with two edges between the same nodes and an extra graph, and checks that neither
// the joining nor the leaving out happens without a word to the user.
TEST_F(CommandLineTest, ANetworkFilesParallelEdgesAreCombinedAndAccountedFor) {
  const std::string multi = dir_.file("multi.graphml");
  writeFile(multi, R"(<graphml xmlns="http://graphml.graphdrawing.org/xmlns">
<key id="w" for="edge" attr.name="weight" attr.type="double"/>
<graph id="calls" edgedefault="directed"><node id="ann"/><node id="bob"/>
<edge source="ann" target="bob"><data key="w">2</data></edge><edge source="ann" target="bob"><data key="w">5</data></edge>
</graph><graph id="later" edgedefault="directed"/></graphml>)");
  // With the weights 2 and 5 each policy can be worked out: sum 7, max 5, last 5, first 2, and
  // count 2 because there are two edges. The empty entry shows that a --network step sums unless
  // told otherwise.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "value=\"7\""},
      {{"--duplicates", "max"}, "value=\"5\""},
      {{"--duplicates", "Last"}, "value=\"5\""},
      {{"--duplicates", "first"}, "value=\"2\""},
      {{"--duplicates", "count"}, "value=\"2\""},
  };
  const std::string saved = dir_.file("out.xml");
  for (const auto& [policy, value] : cases) {
    // The policy is put directly after --network, since it belongs to the step before it. For the
    // empty entry the two steps simply follow each other.
    std::vector<std::string> args{"build", "--network", multi};
    args.insert(args.end(), policy.begin(), policy.end());
    args.insert(args.end(), {"-o", saved});
    const CRun result = run(args);
    EXPECT_EQ(result.status, kExitOk) << result.err;
    // The account shows the policy in lower case however it was typed, as with Last, and names sum
    // even when it was not asked for.
    const std::string word = policy.empty() ? "sum" : toLower(policy[1]);
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
              "--network " + multi + ": 1 parallel edge combined (" + word + "); graphs left out: later");
    EXPECT_NE(readFile(saved).find("<edge source=\"ann\" target=\"bob\" type=\"double\" " + value), std::string::npos)
        << readFile(saved);
  }
  // convert gives the same two facts inside its own line, and adds how the graph left out can be
  // had.
  const CRun converted = run({"convert", multi, dir_.file("out.graphml"), "--duplicates", "max"});
  EXPECT_EQ(converted.out, "Converted " + multi +
                               " (graphml, 1 node set, 2 nodes, 1 graph, 1 edge; 1 parallel "
                               "edge combined (max); graphs left out: later; pick one with --graph ID) to " +
                               dir_.file("out.graphml") + " (graphml)\n");
  // --duplicates may follow --network as well as --graph, but only once for a step; --weight
  // belongs to --graph alone.
  expectUsageError({"build", "--network", multi, "--duplicates", "sum", "--duplicates", "max"},
                   "--duplicates max: given twice for --network " + multi);
  expectUsageError({"build", "--network", multi, "--weight", "w"},
                   "--weight w: give it after the --graph step it belongs to");
  expectUsageError({"convert", multi, dir_.file("o.xml"), "--duplicates", "mean"},
                   "--duplicates mean: unknown policy; the policies are last, first, count, sum, max");
}

TEST_F(CommandLineTest, RecipesAreStepsReadFromAFileBesideTheirFiles) {
  std::filesystem::create_directories(dir_.path() / "work" / "more");
  // The table is copied beside the recipe so that the recipe can name it simply as team.csv.
  writeFile(dir_.file("work/team.csv"), readFile(team_));
  // Has what a recipe may contain besides steps: a comment after blanks, CR LF line ends, an empty
  // line, and a value with a blank in it, has skill, which needs no quotes.
  writeFile(dir_.file("work/more/graphs.txt"),
            "  # the graphs\r\n--graph person,manager\r\n\r\n--graph=person,skill,agent,knowledge,has skill\r\n");
  // Both names are relative, and neither file lies in the folder the test runs from: each is
  // looked up from the folder of the recipe that names it. The recipe's steps take their place
  // among those typed after it.
  writeFile(dir_.file("work/recipe.txt"), "# team\n--table team.csv\n@more/graphs.txt\n--no-create-nodes\n");
  const std::string network = dir_.file("team.xml");
  const CRun result = run({"build", "@" + dir_.file("work/recipe.txt"), "--attribute", "person,city", "-o", network});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(result.out,
            "--graph person,manager: 3 rows read, 2 edges set, 1 passed over (1 with an empty cell), 3 nodes created\n"
            "--graph person,skill,agent,knowledge,has skill: 3 rows read, 3 edges set, none passed over, 3 nodes "
            "created\n"
            "--attribute person,city: 3 rows read, 2 values set, 1 passed over (1 with an empty cell), 0 nodes "
            "created\n"
            "Saved 2 node sets, 6 nodes, 2 graphs and 5 edges to " +
                network + "\n");
  // The log has the table's full path, which shows that team.csv was joined to the recipe's
  // folder.
  EXPECT_NE(log("add_graph_logfile.txt").find(dir_.file("work/team.csv")), std::string::npos);

  const std::string self = dir_.file("self.txt");
  writeFile(self, "--clear\n@self.txt\n");
  std::string deep;
  // A chain in which each file names the next and deep9.txt holds the only step. Started at
  // deep1.txt it is nine recipes deep, started at deep2.txt it is eight, so the two runs stand on
  // either side of the limit.
  for (int i = 1; i <= 9; ++i) {
    writeFile(dir_.file("deep" + std::to_string(i) + ".txt"),
              i < 9 ? "@deep" + std::to_string(i + 1) + ".txt\n" : "--clear\n");
  }
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"build", "@" + self}, self + " line 2: the recipe " + self + " names itself"},
      {{"build", "@" + dir_.file("missing.txt")}, "cannot read the recipe " + dir_.file("missing.txt")},
      {{"build", "@" + dir_.file("deep1.txt")},
       dir_.file("deep1.txt") + " line 1: " + dir_.file("deep2.txt") + " line 1: " + dir_.file("deep3.txt") +
           " line 1: " + dir_.file("deep4.txt") + " line 1: " + dir_.file("deep5.txt") + " line 1: " +
           dir_.file("deep6.txt") + " line 1: " + dir_.file("deep7.txt") + " line 1: " + dir_.file("deep8.txt") +
           " line 1: the recipe " + dir_.file("deep9.txt") + " is nested deeper than 8 recipes"},
      {{"build", "@" + dir_.file("work/more/graphs.txt")},
       dir_.file("work/more/graphs.txt") + " line 2: --graph person,manager: no table with columns is loaded; give "
                                           "--table FILE before it"},
  };
  for (const auto& [args, reason] : cases) expectUsageError(args, reason);
  // Eight deep is allowed.
  EXPECT_EQ(run({"build", "@" + dir_.file("deep2.txt")}).status, kExitOk);
  {
    // A recipe on a disk that fails its reads is not taken as an empty one.
    const CFailingFileSystem badDisk(CFailingFileSystem::kUnlimited, 0);
    // deep9.txt holds just one valid step, and it was read without trouble as part of the chain
    // above, so the error can only come from the failing reads.
    expectUsageError({"build", "@" + dir_.file("deep9.txt")}, "cannot read the recipe " + dir_.file("deep9.txt"));
  }
}

// Recipes that name others many times are bounded by the lines of all of
// them together; an option's value must be on its line, never the command
// line's next word; an editor's UTF-8 mark is skipped.
TEST_F(CommandLineTest, RecipesAreBoundedAndKeepTheirValuesOnTheirLines) {
  std::string wide;
  for (int i = 0; i < 10; ++i) wide += "@ten.txt\n";
  writeFile(dir_.file("wide.txt"), wide);
  std::string clears;
  for (int i = 0; i < 1001; ++i) clears += "--clear\n";
  writeFile(dir_.file("ten.txt"), clears);
  // The last line is -o without a value, and the command line goes on with a file name. Joining
  // the two would write a network to a file that the recipe never named.
  writeFile(dir_.file("bare.txt"), "--clear\n-o\n");
  // The three bytes in front of --clear would make it an unknown step if they were not skipped.
  writeFile(dir_.file("marked.txt"), "\xEF\xBB\xBF--clear\n");
  const std::string leak = dir_.file("leak.xml");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"build", "@" + dir_.file("wide.txt")},
       dir_.file("wide.txt") + " line 10: the recipe " + dir_.file("ten.txt") + " passes 10000 steps in all recipes"},
      {{"build", "@" + dir_.file("bare.txt"), leak},
       dir_.file("bare.txt") + " line 2: -o needs its network file name on its line"},
      // A recipe that never ends is refused, not read on.
      {{"build", "@/dev/zero"}, "the recipe /dev/zero is larger than 1048576 bytes"},
  };
  for (const auto& [args, reason] : cases) expectUsageError(args, reason);
  // Checks the file as well as the message: the word after the recipe must not have been used as
  // the target of -o.
  EXPECT_FALSE(std::filesystem::exists(leak));
  EXPECT_EQ(run({"build", "@" + dir_.file("marked.txt")}).status, kExitOk);
}

// Every example of README-build-options.md, run as written from the
// checkout's root.
TEST_F(CommandLineTest, TheBuildOptionsExamplesRunAsWritten) {
  const std::string root = sourcePath("");
  const std::string doc = readFile(root + "/README-build-options.md");
  std::vector<std::string> commands;
  // Takes only mentions written as a path, with cli/ directly in front, and so leaves out those in
  // running text. The test for at < 4 keeps at - 4 from wrapping round at the start of the text.
  for (std::size_t at = doc.find("tabulink build"); at != std::string::npos; at = doc.find("tabulink build", at + 1)) {
    if (at < 4 || doc.compare(at - 4, 4, "cli/") != 0) continue;
    std::string command;
    std::size_t end = at;
    // Puts a command written over several lines back together: a line ending in a backslash loses
    // it and the next is added, and the first line without one ends the command.
    for (;;) {
      const std::size_t lineEnd = doc.find('\n', end);
      std::string line = doc.substr(end, lineEnd - end);
      end = lineEnd + 1;
      if (line.ends_with("\\")) {
        command += line.substr(0, line.size() - 1);
        continue;
      }
      command += line;
      break;
    }
    commands.push_back(command);
  }
  // Without this a change in how the examples are written could leave the list empty, and the loop
  // below would pass without having run anything.
  ASSERT_GE(commands.size(), 3u);
  const std::filesystem::path work = dir_.path() / "checkout";
  std::filesystem::create_directories(work / "build" / "app" / "cli");
  std::filesystem::copy(std::filesystem::path(root) / "examples", work / "examples");
  std::filesystem::create_symlink(TABULINK_PROGRAM, work / "build" / "app" / "cli" / "tabulink");
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    // The commands run one after another in the same folder, so a later example may use a file
    // that an earlier one saved. Their output is dropped; the exit status alone decides.
    const std::string line = "cd '" + work.string() + "' && XDG_STATE_HOME='" + (dir_.path() / "state").string() +
                             "' build/app/cli/" + command + " >/dev/null 2>&1";
    const int raw = std::system(line.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  }
}

// Works out the figures of a small graph that has a pair of opposite edges, a self-loop and a node
// without edges, so that each figure has something to count.
TEST_F(CommandLineTest, InfoGivesTheOverviewAsTextOrJson) {
  const std::string dl = dir_.file("g.dl");
  writeFile(dl, "dl n=4 format=edgelist1 labels: ann bob cy dee data:\r\n1 2 5\r\n2 1 1\r\n3 3 2\r\n");
  CRun result = run({"info", dl});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  // Density is 3 edges over 4 x 3 = 12 possible ones. Two of the 3 edges have an opposite, giving
  // 0.666667, and the mean weight is (5 + 1 + 2) / 3. Only dee is isolated, as the self-loop keeps
  // cy from being so, and it gives cy a degree of 2, one for each end. The components are ann with
  // bob, cy, and dee.
  EXPECT_EQ(result.out,
            "node set agent: 4 nodes\n"
            "graph agent x agent (agent x agent, directed): 4 nodes, 3 edges, density 0.25, 1 self-loop, "
            "reciprocity 0.666667, weight min 1 mean 2.66667 max 5, 1 isolated node, 3 weakly connected components "
            "(the largest 2 nodes)\n"
            "  highest degree: ann 2, bob 2, cy 2, dee 0\n");
  result = run({"info", dl, "--json"});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  // JSON gives the numbers in full precision where the text rounds them to six digits.
  EXPECT_NE(result.out.find("\"density\": 0.25, \"selfLoops\": 1, \"reciprocity\": 0.6666666666666666"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("\"highestDegree\": [{\"id\": \"ann\", \"nodeSet\": \"agent\", \"degree\": 2}"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(run({"info", dl, "--graph", "nope"}).status, kExitUsage);
}

// Checks that a picture is written and accounted for, and that a wrong target or layout is refused
// as a usage error.
TEST_F(CommandLineTest, DrawWritesAPictureOfTheNetwork) {
  const std::string dl = dir_.file("g.dl");
  writeFile(dl, "dl n=3 format=edgelist1 labels: ann bob cy data:\r\n1 2 5\r\n2 3 1\r\n");
  const std::string svg = dir_.file("g.svg");
  CRun result = run({"draw", dl, "-o", svg, "--layout", "circo"});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(result.out, "Drew 3 nodes and 2 edges of " + dl + " to " + svg + "\n");
  // Looks only for the opening tag, because the drawing itself depends on the layout and is not
  // fixed here.
  EXPECT_NE(readFile(svg).find("<svg"), std::string::npos);

  expectUsageError({"draw", dl}, "draw needs -o FILE.svg, FILE.png or FILE.pdf");
  // The kind of picture is told by the extension of the -o file, so an unknown one is refused on
  // the name alone.
  expectUsageError({"draw", dl, "-o", dir_.file("g.gif")}, "draw writes .svg, .png or .pdf, not " + dir_.file("g.gif"));
  expectUsageError({"draw", dl, "-o", svg, "--layout", "dot"}, "unknown layout dot (one of sfdp, neato, fdp, circo)");
}
