#include "app/cli/command_line.h"

#include <ostream>
#include <string_view>

#include "app/cli/usage_error.h"

#ifndef TABULINK_VERSION
#define TABULINK_VERSION "0"
#endif

namespace {

struct CSubcommand {
  std::string_view name;
  int (*run)(const std::vector<std::string>& args, const CConsole& console);
};

// The one place a subcommand joins the command line.
constexpr CSubcommand kSubcommands[] = {
    {"build", runBuild},
    {"keys", runKeys},
    {"convert", runConvert},
    {"summary", runSummary},
    {"info", runInfo},
    {"draw", runDraw},
};

}  // namespace

void writeHelp(std::ostream& out) {
  out << "Usage:\n"
         "  tabulink                 open the window\n"
         "  tabulink build STEP...   run the window's commands in the order given\n"
         "  tabulink build @RECIPE   the same, with steps read from a file\n"
         "  tabulink keys --table FILE [--columns C1,C2,...] [--numeric | --catenation]\n"
         "                [--encoding NAME] [--delimiter D] -o FILE\n"
         "  tabulink convert IN OUT [--from FORMAT] [--to FORMAT] [--graph ID|#N|all] [--force]\n"
         "  tabulink summary IN [--from FORMAT] [--graph ID] [--csv] [--force]\n"
         "  tabulink info IN [--from FORMAT] [--graph ID] [--json]\n"
         "  tabulink draw IN -o FILE.svg|.png|.pdf [--graph ID] [--layout sfdp|neato|fdp|circo]\n"
         "  tabulink --help | --version\n"
         "\n"
         "Steps of build:\n"
         "  --network FILE        Load Network from a DyNetML or GraphML file\n"
         "                          --network team.xml\n"
         "  --table FILE          Load Table; the following steps use this table (- for\n"
         "                        standard input)\n"
         "                          --table examples/team.csv\n"
         "  --encoding NAME       how the tables after it are read: utf-8 (invalid bytes\n"
         "                        refused), utf-16 or windows-1252; without it UTF-16 is\n"
         "                        known by its byte-order mark, and a byte outside UTF-8\n"
         "                        is read as Windows-1252\n"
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
         "                        Add Attribute: each row's VALUE cell as a property of its NODE\n"
         "                          --attribute person,location,agent,city\n"
         "  --create-nodes | --no-create-nodes\n"
         "                        create nodes missing from their node set in the following\n"
         "                        steps, or pass over their rows (on at start)\n"
         "                          --no-create-nodes\n"
         "  --clear               Clear Network\n"
         "  -o FILE, --save FILE  Save Network as DyNetML, or GraphML for a .graphml name\n"
         "                          -o team.xml\n"
         "\n"
         "A column is named as the column list shows it (trimmed, lower case) or as #N, the\n"
         "N-th column counting from 1. A node-set type is one of agent, event, knowledge,\n"
         "location, organization, resource, role, task (any letter case; agent when left out).\n"
         "A missing NAME is empty: Add Graph then uses the first graph between the two types.\n"
         "A recipe holds one option and its value a line, # starting a comment line; its file\n"
         "names are relative to its folder, and it may name recipes of its own (@FILE).\n"
         "\n"
         "Example:\n"
         "  tabulink build --table examples/team.csv --graph person,manager \\\n"
         "      --graph person,skill,agent,knowledge --attribute person,location,agent,city -o team.xml\n"
         "  tabulink keys --table examples/team.csv --columns person,skill --numeric -o keys.txt\n"
         "  tabulink convert team.xml team.dl --graph \"agent x knowledge\"\n"
         "  tabulink summary team.dl\n"
         "\n"
         "convert and summary read any input into a network: FORMAT is one of raw, csv, dl, ucinet,\n"
         "dynetml, graphml; without --from/--to it follows the extension (.txt/.raw, .csv, .dl,\n"
         ".##h/.##d, .xml/.dynetml, .graphml). Labels become node ids, DL row and column types node\n"
         "sets, matrices and levels graphs named by their labels. --graph ID (or #N) picks one\n"
         "graph: the one a raw, csv, dl or ucinet output holds (required when there are several),\n"
         "the only one a dynetml or graphml output holds, the one summary shows (all without it);\n"
         "--graph all writes every graph between the same two node sets as dl matrices or ucinet\n"
         "levels.\n"
         "\n"
         "Every message the window would show is written to standard error with its caption.\n"
         "Add Graph and Add Attribute write their logs to $XDG_STATE_HOME/tabulink/ (else\n"
         "~/.local/state/tabulink/). Exit status: 0 done, 1 a step failed (the steps after it\n"
         "did not run), 2 the command line cannot be run as given.\n";
}

int runCommandLine(const std::vector<std::string>& args, const CConsole& console) {
  const std::string& first = args.front();
  try {
    const bool help = first == "--help" || first == "-h" || first == "help";
    if (help || first == "--version") {
      if (args.size() > 1) throw CUsageError(first + " takes nothing after it, not " + args[1]);
      if (help) {
        writeHelp(console.out);
      } else {
        console.out << "tabulink " << TABULINK_VERSION << "\n";
      }
      return kExitOk;
    }
    for (const CSubcommand& subcommand : kSubcommands) {
      if (first == subcommand.name) {
        return subcommand.run(std::vector<std::string>(args.begin() + 1, args.end()), console);
      }
    }
    throw CUsageError("unknown command " + first);
  } catch (const CUsageError& usage) {
    console.err << "tabulink: " << usage.what() << "; see tabulink --help\n";
    return kExitUsage;
  }
}
