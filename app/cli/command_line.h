#pragma once

// tabulink's command line: `build` and `keys` run the dialog's commands
// through the headless toolkit; `convert` and `summary` are dispatched here
// too. Messages go to `err`, accounts of what was done to `out`.

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/work_settings.h"

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a step failed; later steps did not run
inline constexpr int kExitUsage = 2;   // the command line cannot be run as given

struct CConsole {
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;
  // How the commands share out their work: the process's pool, unless a
  // test gives threads of its own.
  CWorkSettings work{&CWorkerPool::process(), {}};
};

// Runs `tabulink ARGS...`; `args` leaves out the program name and is not
// empty. Answers the exit status.
int runCommandLine(const std::vector<std::string>& args, const CConsole& console);

// The subcommands, each given the arguments after its name.
int runBuild(const std::vector<std::string>& args, const CConsole& console);
int runKeys(const std::vector<std::string>& args, const CConsole& console);
int runConvert(const std::vector<std::string>& args, const CConsole& console);
int runSummary(const std::vector<std::string>& args, const CConsole& console);
int runInfo(const std::vector<std::string>& args, const CConsole& console);
int runDraw(const std::vector<std::string>& args, const CConsole& console);

// The options each subcommand's parser takes (--help aside), which its help
// and the completion scripts must name.
std::span<const std::string_view> buildOptions();
std::span<const std::string_view> keysOptions();
// Of convert, summary, info or draw.
std::span<const std::string_view> graphCommandOptions(std::string_view command);
// Of the command `name` (nothing for one that is none), and the commands'
// names, help among them.
std::span<const std::string_view> commandOptions(std::string_view name);
std::span<const std::string_view> commandNames();

// The steps `build ARGS...` would run, read from its arguments and recipes
// and checked as runBuild checks them, but none run: each step's option as
// messages name it ("--table t.csv"), its value and the recipe line it came
// from (empty: the command line). CUsageError as runBuild raises it.
struct CBuildStepText {
  std::string option;
  std::string value;
  std::string origin;
};
std::vector<CBuildStepText> readBuildSteps(const std::vector<std::string>& args);

// The usage text of --help.
void writeHelp(std::ostream& out);

// Whether `word` is one of the commands (build, keys, ..., help).
bool isCommandName(std::string_view word);
