// The desktop entry as an install writes it: it starts the installed program
// by its path, names the installed icon, and passes desktop-file-validate
// without a word.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "base/test_support.h"

using tabulink_testing::readFile;
using tabulink_testing::TempDir;

namespace {

// The shell's exit status of `command`, or -1.
int shell(const std::string& command) {
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The value of `key` in the entry's lines, or nothing.
std::string valueOf(const std::string& entry, const std::string& key) {
  std::istringstream lines(entry);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return {};
}

}  // namespace

TEST(DesktopEntry, AnInstallStartsTheInstalledProgramAndValidates) {
  TempDir dir;
  // A blank in the prefix, as in a home folder's name: Exec must quote it.
  const std::filesystem::path prefix = dir.path() / "my prefix";
  const std::string log = dir.file("install.log");
  ASSERT_EQ(shell("'" TABULINK_CMAKE "' --install '" TABULINK_BUILD_DIR "' --prefix '" + prefix.string() + "' >'" +
                  log + "' 2>&1"),
            0)
      << readFile(log);
  const std::string path = (prefix / "share" / "applications" / "tabulink.desktop").string();
  const std::string entry = readFile(path);
  const std::filesystem::path program = prefix / "bin" / "tabulink";
  EXPECT_EQ(valueOf(entry, "Exec"), "\"" + program.string() + "\" %f");
  // A table or a network opened from a file manager opens in the window.
  for (const char* type : {"text/csv", "text/tab-separated-values", "application/xml", "application/x-graphml+xml"}) {
    EXPECT_NE((";" + valueOf(entry, "MimeType")).find(std::string(";") + type + ";"), std::string::npos) << type;
  }
  EXPECT_EQ(access(program.c_str(), X_OK), 0);
  EXPECT_EQ(valueOf(entry, "Icon"), "tabulink");
  EXPECT_TRUE(std::filesystem::exists(prefix / "share" / "icons" / "hicolor" / "48x48" / "apps" / "tabulink.png"));
  // One main category, or the menus show Tabulink twice.
  EXPECT_EQ(valueOf(entry, "Categories"), "Science;");

  if (shell("command -v desktop-file-validate >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "desktop-file-validate is absent (Debian's desktop-file-utils); the entry was not validated";
  }
  const std::string report = dir.file("validate.txt");
  EXPECT_EQ(shell("desktop-file-validate '" + path + "' >'" + report + "' 2>&1"), 0);
  EXPECT_EQ(readFile(report), "");
}
