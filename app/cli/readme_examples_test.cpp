// The README's examples, run as written: every command of its fenced blocks
// that starts with build/app/cli/tabulink runs, in the README's order, in a
// scratch folder that holds what a fresh clone holds after make (the examples
// folder and the built program), and must succeed.

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "base/test_support.h"

using tabulink_testing::readFile;
using tabulink_testing::sourcePath;
using tabulink_testing::TempDir;

namespace {

constexpr std::string_view kProgram = "build/app/cli/tabulink";
// The synopsis of the command line, whose lines are forms, not commands.
constexpr std::string_view kSynopsisMark = "tabulink --help | --version";

struct CReadmeCommands {
  std::vector<std::string> commands;  // continuation lines joined
  std::vector<std::string> bare;      // lines that call tabulink as if it were on the PATH
};

CReadmeCommands readmeCommands(const std::string& readme) {
  CReadmeCommands found;
  std::istringstream lines(readme);
  std::vector<std::string> block;
  bool fenced = false;
  const auto endBlock = [&] {
    bool synopsis = false;
    for (const std::string& line : block) synopsis = synopsis || line.find(kSynopsisMark) != std::string::npos;
    std::string pending;
    for (const std::string& line : block) {
      if (!pending.empty()) {
        pending += "\n" + line;
      } else if (line.starts_with(kProgram)) {
        pending = line;
      } else if (!synopsis && line.starts_with("tabulink")) {
        found.bare.push_back(line);
      }
      if (!pending.empty() && !pending.ends_with("\\")) found.commands.push_back(std::exchange(pending, {}));
    }
    if (!pending.empty()) found.commands.push_back(pending);
    block.clear();
  };
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("```")) {
      if (fenced) endBlock();
      fenced = !fenced;
    } else if (fenced) {
      block.push_back(line);
    }
  }
  return found;
}

}  // namespace

TEST(ReadmeExamples, EveryCommandRunsAsWrittenFromAFreshClone) {
  const CReadmeCommands readme = readmeCommands(readFile(sourcePath("README.md")));
  EXPECT_EQ(readme.bare, std::vector<std::string>()) << "after make, tabulink is " << kProgram << ", not on the PATH";
  ASSERT_FALSE(readme.commands.empty());

  TempDir clone;
  std::filesystem::copy(sourcePath("examples"), clone.path() / "examples", std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(clone.path() / "build" / "app" / "cli");
  std::filesystem::create_symlink(TABULINK_PROGRAM, clone.path() / kProgram);
  const std::string output = clone.file("output.txt");
  for (const std::string& command : readme.commands) {
    SCOPED_TRACE(command);
    const std::string line = "cd '" + clone.path().string() + "' && XDG_STATE_HOME='" + clone.file("state") +
                             "' /bin/sh -c '" +
                             [&] {
                               std::string quoted;
                               for (const char c : command)
                                 quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
                               return quoted;
                             }() +
                             "' >'" + output + "' 2>&1";
    const int raw = std::system(line.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readFile(output);
  }
}

// Between them the examples give every command, each of its options, and
// help, so that what the README shows is what runs.
TEST(ReadmeExamples, EveryCommandAndOptionHasAnExample) {
  const CReadmeCommands readme = readmeCommands(readFile(sourcePath("README.md")));
  for (const std::string_view command : commandNames()) {
    SCOPED_TRACE(command);
    const std::string start = std::string(kProgram) + " " + std::string(command) + " ";
    std::vector<std::string> examples;
    for (const std::string& each : readme.commands) {
      if (each.starts_with(start)) examples.push_back(each + " ");
    }
    EXPECT_FALSE(examples.empty());
    for (const std::string_view option : commandOptions(command)) {
      const bool given = std::any_of(examples.begin(), examples.end(), [&](const std::string& example) {
        for (const char* after : {" ", "\n", "="}) {
          if (example.find(" " + std::string(option) + after) != std::string::npos) return true;
        }
        return false;
      });
      EXPECT_TRUE(given) << option;
    }
  }
}
