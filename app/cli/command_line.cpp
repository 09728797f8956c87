/*
 * Reads the first argument as a command, answers help and version requests itself and hands the
 * other arguments to the subcommand named. A constant table ties each subcommand's name to its run
 * function, its help texts and a function that returns its options; dispatch, the help of one
 * command, the synopses of the general help and the option lookup all read it. The words that
 * count as command names stand in a separate list, which also holds "help". Help and version text
 * goes to the console's `out`. A CUsageError, whether raised here or by a subcommand, is caught in
 * one place, written to `err` and turned into kExitUsage; other exceptions pass on to the caller.
 */
#include "app/cli/command_line.h"

#include <algorithm>
#include <ostream>
#include <string_view>

#include "app/cli/nearest_name.h"
#include "app/cli/usage_error.h"

#ifndef TABULINK_VERSION
// Applies only when nothing has defined the macro before this point, such as a flag of the build.
// --version streams the macro as an expression, so a definition from outside needs its quotes to
// print as text.
#define TABULINK_VERSION "0"
#endif

namespace {

// One command's part of the help: its synopsis lines and what follows them.
struct CCommandHelp {
  std::string_view synopsis;
  std::string_view details;
};

// A synopsis carries its own indent and ends in a newline, because writeHelp streams the synopses
// one after another with nothing between them.
constexpr std::string_view kBuildSynopsis =
    "  tabulink build STEP...   run the window's commands in the order given\n"
    "  tabulink build @RECIPE   the same, with steps read from a file\n";
constexpr std::string_view kKeysSynopsis =
    "  tabulink keys --table FILE --columns C1,C2,... [--numeric | --catenation]\n"
    "                [--encoding NAME] [--delimiter D] -o FILE | --output FILE\n";
constexpr std::string_view kConvertSynopsis =
    "  tabulink convert IN OUT [--from FORMAT] [--to FORMAT] [--graph ID|#N|all] [--force]\n"
    "                 [--nodes FILE] [--dialect plain|gephi|neo4j|graphframes]\n"
    "                 [--duplicates last|first|count|sum|max] [--max-input-bytes N]\n";
constexpr std::string_view kSummarySynopsis =
    "  tabulink summary IN [--from FORMAT] [--graph ID] [--csv] [--force] [--nodes FILE]\n"
    "                 [--max-input-bytes N]\n";

// The text ends with its own example, so the table row of build leaves the example field empty.
// The doubled backslash in that example prints as one, which lets a shell read the two lines as a
// single command. Nothing here is generated from buildOptions: a new or renamed option has to be
// written into this text as well.
constexpr std::string_view kBuildDetails =
    "Steps of build:\n"
    "  --network FILE        Load Network from a DyNetML, GraphML, Pajek, GML or GEXF file\n"
    "                        (- for standard input), known by its content\n"
    "                          --network team.xml\n"
    "    --duplicates last|first|count|sum|max\n"
    "                        after --network: how a GraphML file's parallel edges combine\n"
    "                        (sum when left out)\n"
    "  --table FILE          Load Table; the following steps use this table (- for\n"
    "                        standard input)\n"
    "                          --table examples/team.csv\n"
    "  --encoding NAME       how the tables after it are read: utf-8 (or utf8; invalid\n"
    "                        bytes refused), utf-16 (utf16; byte order from its mark),\n"
    "                        utf-16le, utf-16be, latin1 (latin-1, iso-8859-1) or\n"
    "                        windows-1252 (cp1252); without it UTF-16 is known by its\n"
    "                        byte-order mark, and a byte outside UTF-8 is read as\n"
    "                        Windows-1252\n"
    "  --delimiter D         the delimiter of the tables after it: , ; tab or |;\n"
    "                        without it a comma, unless the header line holds no\n"
    "                        comma and holds semicolons or tabs (outside quotes)\n"
    "                          --delimiter ';' --table sheet.csv\n"
    "  --graph SRC,TGT[,SRC_TYPE[,TGT_TYPE[,NAME]]]\n"
    "                        Add Graph: an edge from each row's SRC cell to its TGT cell\n"
    "                          --graph person,manager\n"
    "                          --graph person,skill,agent,knowledge,skills\n"
    "    after a --graph step, our own additions to it:\n"
    "    --weight COLUMN     the edge's value is the cell, a decimal number; other rows are\n"
    "                        passed over\n"
    "    --duplicates last|first|count|sum|max\n"
    "                        what a pair named again does to its edge (last: the window's rule)\n"
    "    --undirected        a new undirected graph: a,b and b,a are one edge\n"
    "    --passed-over FILE  a CSV file of every row passed over: line,reason,cells\n"
    "                          --graph caller,callee --weight minutes --duplicates sum\n"
    "  --attribute NODE,VALUE[,NODESET[,NAME]]\n"
    "                        Add Attribute: each row's VALUE cell as a property of its NODE,\n"
    "                        named NAME (the VALUE column's name when left out)\n"
    "                          --attribute person,location,agent,city\n"
    "  --create-nodes | --no-create-nodes\n"
    "                        create nodes missing from their node set in the following\n"
    "                        steps, or pass over their rows (on at start)\n"
    "                          --no-create-nodes\n"
    "  --clear               Clear Network\n"
    "  -o FILE, --save FILE  Save Network by the name's extension: GraphML for .graphml,\n"
    "                        Pajek for .net, GML for .gml, GEXF for .gexf, else DyNetML (-\n"
    "                        for standard output)\n"
    "                          -o team.xml\n"
    "    --to dynetml|graphml|pajek|gml|gexf|edges\n"
    "                        after -o: the format, whatever the name says (edges: an edge\n"
    "                        table and its node table beside it, FILE-nodes.csv)\n"
    "                          -o - --to graphml\n"
    "\n"
    "Settings of the whole run:\n"
    "  --log-dir DIR         keep the logs of Add Graph and Add Attribute in DIR\n"
    "  --no-log              keep no log\n"
    "  --max-input-bytes N   the most an input that is not a regular file (a pipe, -) may\n"
    "                        hold (the larger of 1 GiB and half the free memory)\n"
    "\n"
    "A column is named as the column list shows it (trimmed, lower case) or as #N, the\n"
    "N-th column counting from 1. A node-set type is one of agent, event, knowledge,\n"
    "location, organization, resource, role, task (any letter case; agent when left out).\n"
    "A missing NAME of --graph is empty: Add Graph then uses the first graph between the\n"
    "two types.\n"
    "A recipe holds one option and its value a line, # starting a comment line; its file\n"
    "names are relative to its folder, and it may name recipes of its own (@FILE).\n"
    "\n"
    "Add Graph and Add Attribute write their logs, add_graph_logfile.txt and\n"
    "add_attributes_logfile.txt, to $XDG_STATE_HOME/tabulink/ (else\n"
    "~/.local/state/tabulink/) unless --log-dir or --no-log says otherwise; the second\n"
    "and later steps of a kind keep theirs by number (add_graph_logfile_2.txt).\n"
    "When an output is standard output, it gets the file alone and the accounts go to\n"
    "standard error. An output may not replace a table of the run.\n"
    "\n"
    "Example:\n"
    "  tabulink build --table examples/team.csv --graph person,manager \\\n"
    "      --graph person,skill,agent,knowledge --attribute person,location,agent,city -o team.xml\n";

// Has no heading of its own: writeHelp puts "Keys:" above it, while the help of the keys command
// shows it right after the synopsis.
constexpr std::string_view kKeysDetails =
    "Load Table, then Create Key Field of the columns given: a numeric key numbers each\n"
    "distinct combination of their cells, a catenation key (the default) joins them by _.\n"
    "--encoding and --delimiter read the table as they do for build; the table and -o may\n"
    "be - for standard input and output.\n"
    "\n"
    "Example:\n"
    "  tabulink keys --table examples/team.csv --columns person,skill --numeric -o keys.txt\n";

// Shared by the rows of convert and summary, so each sentence has to hold for both or name the one
// it is about. The examples are kept apart for this reason, and the general help can print this
// text once.
constexpr std::string_view kGraphFileDetails =
    "convert and summary read any input into a network: FORMAT is one of raw, csv, dl, ucinet,\n"
    "dynetml, graphml, pajek, gml, gexf, edges; without --from/--to it follows the extension\n"
    "(.txt/.raw, .csv, .dl, .##h/.##d, .xml/.dynetml, .graphml, .net, .gml, .gexf; edge tables\n"
    "are .csv files, so --from/--to edges names them). IN may be - for standard input (--from\n"
    "for a raw or csv matrix or edges; the rest are known by their content), and OUT - for\n"
    "standard output (the account then goes to standard error). Labels become node ids, DL row and column types node\n"
    "sets, matrices and levels graphs named by their labels. --graph ID (or #N) picks one\n"
    "graph: the one a raw, csv, dl or ucinet output holds (required when there are several),\n"
    "the only one a dynetml or graphml output holds, the one summary shows (all without it);\n"
    "--graph all writes every graph between the same two node sets as dl matrices or ucinet\n"
    "levels. --to edges writes an edge table to OUT and its node table beside it (OUT with\n"
    "-nodes before the extension) or to --nodes FILE, with the headers of --dialect; --from\n"
    "edges reads such a pair back. --duplicates says how a GraphML input's parallel edges\n"
    "combine (sum when left out). --force writes or shows a matrix past 1 GiB; summary --csv\n"
    "writes it comma-separated.\n"
    "An input that is not a regular file (-, a pipe) is held in memory: at most\n"
    "--max-input-bytes N bytes (the larger of 1 GiB and half the free memory).\n";

// Starts with an empty line of its own, so it can follow the details directly and a command
// without an example leaves no gap. writeHelp adds the summary line straight after it, which puts
// both examples under this one heading.
constexpr std::string_view kConvertExample =
    "\n"
    "Example:\n"
    "  tabulink convert team.xml team.dl --graph \"agent x knowledge\"\n";
// The general help does not use this constant but repeats its command line in writeHelp, so a
// change here has to be made there too.
constexpr std::string_view kSummaryExample =
    "\n"
    "Example:\n"
    "  tabulink summary team.dl\n";

constexpr std::string_view kInfoSynopsis =
    "  tabulink info IN [--from FORMAT] [--graph ID] [--json] [--nodes FILE] [--max-input-bytes N]\n";
// Shown only by the help of the info command; the general help gives just the synopsis. The last
// line sends the reader to convert for the input options, so a change in how convert reads its
// input has to hold for info too.
constexpr std::string_view kInfoDetails =
    "info reads any input as convert does and prints, per node set, its nodes and how many hold\n"
    "each property; per graph its direction, nodes, edges (an undirected pair once), density,\n"
    "self-loops, reciprocity, weights, isolated nodes, weakly connected components and the five\n"
    "nodes of highest degree. --graph ID (or #N) shows one graph; --json prints one JSON object.\n"
    "--from, --nodes and --max-input-bytes read IN as they do for convert.\n";
constexpr std::string_view kInfoExample =
    "\n"
    "Example:\n"
    "  tabulink info team.xml --json\n";

constexpr std::string_view kDrawSynopsis =
    "  tabulink draw IN -o FILE.svg|.png|.pdf [--from FORMAT] [--graph ID] [--layout NAME]\n"
    "              [--nodes FILE] [--max-input-bytes N]\n";
// The limits of 300 and 5,000 nodes and the default layout are plain text here, not taken from
// constants, so a change of them in the drawing has to be copied by hand. Like the details of
// info, this text is left to the command's own help.
constexpr std::string_view kDrawDetails =
    "draw lays out any input with Graphviz (--layout sfdp, the default, neato, fdp or circo) and\n"
    "writes a picture: a colour a node set with a legend, edges wider the larger their weight,\n"
    "labels up to 300 nodes. --graph ID (or #N) draws one graph, all of them without it. Past\n"
    "5,000 nodes the highest-degree nodes of the largest component are drawn, and it says so.\n"
    "--from, --nodes and --max-input-bytes read IN as they do for convert.\n";
constexpr std::string_view kDrawExample =
    "\n"
    "Example:\n"
    "  tabulink draw team.xml -o team.svg --layout neato\n";

// Closes both the general help and the help of one command. The statuses are written as digits
// while runCommandLine returns kExitOk and kExitUsage by name, so changing those constants means
// changing this text.
constexpr std::string_view kMessagesAndStatus =
    "Every message the window would show is written to standard error with its caption.\n"
    "Exit status: 0 done, 1 a step failed (the steps after it did not run), 2 the command\n"
    "line cannot be run as given.\n";

// One row of the dispatch table. Its views point at string literals, which last as long as the
// program, so rows can be kept and passed by pointer without copying.
struct CSubcommand {
  std::string_view name;
  // Gets the arguments after the command's name and returns the exit status. It may throw
  // CUsageError, which runCommandLine reports.
  int (*run)(const std::vector<std::string>& args, const CConsole& console);
  std::string_view synopsis;
  std::string_view details;
  // Empty when the details already end with an example.
  std::string_view example;
  // A function instead of a list, so the table stays a compile-time constant however a command
  // comes by its options.
  std::span<const std::string_view> (*options)();
};

// graphCommandOptions needs the command's name, but the table's pointer takes no argument, so each
// of these four functions fixes one name. The compiler does not check that the literal agrees with
// the name in the row that uses the function.
std::span<const std::string_view> convertOptions() { return graphCommandOptions("convert"); }
std::span<const std::string_view> summaryOptions() { return graphCommandOptions("summary"); }
std::span<const std::string_view> infoOptions() { return graphCommandOptions("info"); }
std::span<const std::string_view> drawOptions() { return graphCommandOptions("draw"); }

// The one place a subcommand joins the command line.
constexpr CSubcommand kSubcommands[] = {
    {"build", runBuild, kBuildSynopsis, kBuildDetails, "", buildOptions},
    {"keys", runKeys, kKeysSynopsis, kKeysDetails, "", keysOptions},
    {"convert", runConvert, kConvertSynopsis, kGraphFileDetails, kConvertExample, convertOptions},
    {"summary", runSummary, kSummarySynopsis, kGraphFileDetails, kSummaryExample, summaryOptions},
    {"info", runInfo, kInfoSynopsis, kInfoDetails, kInfoExample, infoOptions},
    {"draw", runDraw, kDrawSynopsis, kDrawDetails, kDrawExample, drawOptions},
};

// Repeats the names of kSubcommands and adds "help", which has no row because runCommandLine
// answers it directly. A new subcommand has to be added here as well: with a table row alone it
// would run, but isCommandName would deny it and didYouMean would not be offered it.
constexpr std::string_view kCommandNames[] = {"build", "keys", "convert", "summary", "info", "draw", "help"};

}  // namespace

// The match is exact and minds letter case, so "Build" is no command name. "--help", "-h" and
// "--version" are not either, though runCommandLine accepts them as first word.
bool isCommandName(std::string_view word) { return std::ranges::find(kCommandNames, word) != std::end(kCommandNames); }

// The span views a constant array of static lifetime, so callers may keep it.
std::span<const std::string_view> commandNames() { return kCommandNames; }

namespace {

// Returns a pointer into the constant table, valid for the whole run, or null when no row has the
// name. Null is also the answer for "help", so callers must test before using it.
const CSubcommand* findSubcommand(std::string_view name) {
  for (const CSubcommand& subcommand : kSubcommands) {
    if (subcommand.name == name) return &subcommand;
  }
  return nullptr;
}

// The whole argument must match; "--help=build" does not count.
bool isHelpOption(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// Adds an empty line after the synopsis and before the closing text but none between details and
// example, since a non-empty example brings its own.
void writeCommandHelp(std::ostream& out, const CSubcommand& command) {
  out << "Usage:\n" << command.synopsis << "\n" << command.details << command.example << "\n" << kMessagesAndStatus;
}

}  // namespace

// An unknown name gives an empty span, not an error, and so does "help".
std::span<const std::string_view> commandOptions(std::string_view name) {
  const CSubcommand* command = findSubcommand(name);
  return command == nullptr ? std::span<const std::string_view>() : command->options();
}

void writeHelp(std::ostream& out) {
  out << "Usage:\n"
         "  tabulink                 open the window\n";
  // The order of the rows is the order shown, and a new row appears here without a change to this
  // function.
  for (const CSubcommand& command : kSubcommands) out << command.synopsis;
  // From here on the text is put together by hand, so the details of a new subcommand show up in
  // the general help only if they are added below. Info and draw are covered by the line that
  // points to the help of one command.
  out << "  tabulink help COMMAND | COMMAND --help   the options of one command\n"
         "  tabulink --help | --version\n"
         "\n"
      << kBuildDetails << "\n"
      << "Keys:\n"
      << kKeysDetails << "\n"
      << kGraphFileDetails << kConvertExample << "  tabulink summary team.dl\n"
      << "\n"
      << kMessagesAndStatus;
}

int runCommandLine(const std::vector<std::string>& args, const CConsole& console) {
  // `args` must hold at least one word: front() on an empty vector is undefined, and this line
  // stands outside the try block.
  const std::string& first = args.front();
  try {
    // Has to come before the general help below, which refuses any word after "help". A bare
    // "help" falls through to that branch and prints everything; "help build keys" falls through
    // too and ends in its error.
    if (first == "help" && args.size() == 2) {
      const CSubcommand* command = findSubcommand(args[1]);
      if (command == nullptr) {
        throw CUsageError("help: unknown command " + args[1] + didYouMean(args[1], kCommandNames));
      }
      writeCommandHelp(console.out, *command);
      return kExitOk;
    }
    const bool help = isHelpOption(first) || first == "help";
    if (help || first == "--version") {
      // Tested before anything is printed, so a refused line leaves no half answer on `out`. Only
      // the first surplus word is named.
      if (args.size() > 1) throw CUsageError(first + " takes nothing after it, not " + args[1]);
      if (help) {
        writeHelp(console.out);
      } else {
        console.out << "tabulink " << TABULINK_VERSION << "\n";
      }
      return kExitOk;
    }
    if (const CSubcommand* command = findSubcommand(first)) {
      // The command's own name is dropped: for "keys --table a.csv" the subcommand sees "--table"
      // and "a.csv".
      const std::vector<std::string> rest(args.begin() + 1, args.end());
      // Looking through all the arguments before the command starts lets help win over wrong or
      // missing options, and no step is run. The position is not considered, so "-h" standing as
      // the value of another option brings up the help as well.
      if (std::any_of(rest.begin(), rest.end(), [](const std::string& arg) { return isHelpOption(arg); })) {
        writeCommandHelp(console.out, *command);
        return kExitOk;
      }
      // The subcommand's status is returned unchanged. The call stays inside the try block so that
      // its usage errors are reported like those raised here.
      return command->run(rest, console);
    }
    // Reached by any first word that is neither a subcommand nor a help or version request,
    // misspelled options included.
    throw CUsageError("unknown command " + first + didYouMean(first, kCommandNames));
  } catch (const CUsageError& usage) {
    // Program name and closing hint are added here, so the text of a CUsageError should have
    // neither, nor a final full stop. For "--version x" the line reads "tabulink: --version takes
    // nothing after it, not x; see tabulink --help".
    console.err << "tabulink: " << usage.what() << "; see tabulink --help\n";
    return kExitUsage;
  }
}
