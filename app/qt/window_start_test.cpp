// The program started without arguments where its window cannot open: it
// says so and exits with the no-display status instead of aborting.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/qt/window_exit.h"
#include "base/test_support.h"

using tabulink_testing::readFile;
using tabulink_testing::sourcePath;
using tabulink_testing::TempDir;

namespace {

class WindowStartTest : public ::testing::Test {
protected:
  // Runs `command` under `environment` (NAME=VALUE words) in a shell with no
  // display variables of the test's own; the exit status, or -1.
  int run(const std::string& environment, const std::string& command) {
    const std::string line = "cd '" + sourcePath("") + "' && env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY " +
                             "-u XDG_SESSION_TYPE XDG_STATE_HOME='" + dir_.file("state") + "' " + environment + " " +
                             command + " >'" + dir_.file("out") + "' 2>'" + dir_.file("err") + "' </dev/null";
    const int raw = std::system(line.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string out() const { return readFile(dir_.file("out")); }
  std::string err() const { return readFile(dir_.file("err")); }

  TempDir dir_;
};

}  // namespace

TEST_F(WindowStartTest, ADisplayThatCannotBeOpenedExitsWithTheNoDisplayStatus) {
  const std::pair<std::string, std::string> cases[] = {
      {"DISPLAY=:55", "DISPLAY=:55"},
      {"WAYLAND_DISPLAY=tabulink-absent-55", "WAYLAND_DISPLAY=tabulink-absent-55"},
      {"DISPLAY=:55 WAYLAND_DISPLAY=tabulink-absent-55", "DISPLAY=:55, WAYLAND_DISPLAY=tabulink-absent-55"},
  };
  for (const auto& [environment, named] : cases) {
    SCOPED_TRACE(environment);
    EXPECT_EQ(run(environment, "'" TABULINK_PROGRAM "'"), kExitNoDisplay);
    EXPECT_TRUE(err().ends_with("tabulink: could not open the window on the display (" + named +
                                ");\ngive a command instead, see tabulink --help\n"))
        << err();
  }
  EXPECT_EQ(run("", "'" TABULINK_PROGRAM "'"), kExitNoDisplay);
  EXPECT_EQ(err(),
            "tabulink: there is no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset);\n"
            "give a command instead, see tabulink --help\n");
}

// `tabulink FILE` is the window with the file, not an unknown command; a
// command word or a missing file stays the command line's.
TEST_F(WindowStartTest, AFileAloneOpensInTheWindow) {
  EXPECT_EQ(run("", "'" TABULINK_PROGRAM "' examples/team.csv"), kExitNoDisplay);
  EXPECT_EQ(run("", "'" TABULINK_PROGRAM "' examples/missing.csv"), 2);
  EXPECT_EQ(run("", "'" TABULINK_PROGRAM "' help"), 0);
}

// make run: the window's status 3 sends it on to the bundled example.
TEST_F(WindowStartTest, RunFallsBackToTheExampleWhenTheWindowCannotOpen) {
  const std::filesystem::path build = dir_.file("build");
  std::filesystem::create_directories(build / "app" / "qt");
  std::filesystem::create_directories(build / "app" / "cli");
  std::filesystem::create_symlink(TABULINK_PROGRAM, build / "app" / "cli" / "tabulink");
  tabulink_testing::writeFile((build / "CMakeCache.txt").string(), "TABULINK_WINDOW:BOOL=ON\n");
  EXPECT_EQ(run("DISPLAY=:55", "app/run.sh '" + build.string() + "'"), 0) << err();
  EXPECT_NE(out().find("The window could not open: running the bundled example on the command line instead."),
            std::string::npos)
      << out();
  EXPECT_NE(out().find("Dim    : 5 x 4"), std::string::npos) << out();
  EXPECT_TRUE(std::filesystem::exists(build / "team.xml"));
}
