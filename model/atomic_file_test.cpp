/*
 * Runs atomic writes in real temporary folders, then looks at what the target holds and which
 * names its folder lists. The listing is what exposes a leftover temporary, because that file sits
 * beside the target under a name of its own. The cases go from a complete write to a writer that
 * fails, a refused rename and an absent folder.
 */
#include "model/atomic_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "model/test_support.h"

using tabulink_testing::readFile;
using tabulink_testing::TempDir;

namespace {

// Sorted because directory iteration has no set order; subfolders are listed but not entered.
std::vector<std::string> filesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(AtomicFile, ReplacesTheFileWhenTheWriteIsComplete) {
  TempDir dir;
  const std::string path = dir.file("out.txt");
  // Longer than the new text, so any bytes surviving from it would show in the comparison.
  tabulink_testing::writeFile(path, "earlier content that is longer");
  ::chmod(path.c_str(), 0640);
  writeFileAtomically(path, [](std::ostream& out) { out << "new\r\n"; });
  EXPECT_EQ(readFile(path), "new\r\n");
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"out.txt"});
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // The mask drops the file type bits. A new file under the common umask 022 would get 0644, so
  // 0640 shows the mode was carried over.
  EXPECT_EQ(status.st_mode & 07777, 0640u);

  writeFileAtomically(dir.file("fresh.txt"), [](std::ostream& out) { out << "x"; });
  EXPECT_EQ(readFile(dir.file("fresh.txt")), "x");
}

TEST(AtomicFile, AFailedWriteLeavesTheEarlierFileAndNoTemporary) {
  TempDir dir;
  const std::string path = dir.file("out.txt");
  tabulink_testing::writeFile(path, "earlier");
  EXPECT_NSP(writeFileAtomically(path,
                                 [](std::ostream& out) {
                                   out << "half";
                                   throw nsp_exception("the writer's own message");
                                 }),
             "the writer's own message");
  // Unlike an nsp_exception, whose message passes through, a standard exception is reported under
  // the general message.
  EXPECT_NSP(writeFileAtomically(path,
                                 [](std::ostream& out) {
                                   out << "half";
                                   throw std::runtime_error("standard");
                                 }),
             "Could not write the file: " + path);
  // The writer returns normally here, so the stream's state alone must fail the write.
  EXPECT_NSP(writeFileAtomically(path, [](std::ostream& out) { out.setstate(std::ios::badbit); }),
             "Could not write the file: " + path);
  EXPECT_EQ(readFile(path), "earlier");
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"out.txt"});
}

TEST(AtomicFile, ARenameThatFailsRemovesTheTemporary) {
  TempDir dir;
  // A file cannot be renamed over a directory, so the failure comes after the text was written.
  std::filesystem::create_directories(dir.path() / "taken" / "inside");
  const std::string path = dir.file("taken");
  EXPECT_NSP(writeFileAtomically(path, [](std::ostream& out) { out << "x"; }), "Could not write the file: " + path);
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"taken"});
}

TEST(AtomicFile, AMissingFolderGivesAFailedStreamAndCreatesNothing) {
  TempDir dir;
  const std::string path = dir.file("no/such/folder/out.txt");
  bool failedStream = false;
  // The writer still runs, on a stream that has already failed.
  EXPECT_NSP(writeFileAtomically(path, [&](std::ostream& out) { failedStream = out.fail(); }),
             "Could not write the file: " + path);
  EXPECT_TRUE(failedStream);
  EXPECT_TRUE(filesIn(dir).empty());
}
