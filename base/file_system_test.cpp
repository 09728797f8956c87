#include "base/file_system.h"

#include <filesystem>
#include <optional>
#include <string>

#include "base/atomic_file.h"
#include "base/failing_file_system.h"
#include "base/test_support.h"
#include "base/whole_file.h"

using tabulink_testing::readFile;
using tabulink_testing::TempDir;
using tabulink_testing::writeFile;

TEST(FileSystem, PositionalAndSequentialReadsOfTheSystemsFiles) {
  TempDir dir;
  const std::string path = dir.file("bytes");
  writeFile(path, "0123456789");
  IFileSystem& files = posixFileSystem();
  const int file = files.openForReading(path);
  ASSERT_GE(file, 0);
  EXPECT_EQ(files.regularFileSize(file), std::optional<std::uint64_t>(10));
  char got[4] = {};
  EXPECT_EQ(files.readAt(file, got, 4, 6), 4);
  EXPECT_EQ(std::string(got, 4), "6789");
  EXPECT_EQ(files.read(file, got, 3), 3);  // the positional read left the position at the start
  EXPECT_EQ(std::string(got, 3), "012");
  EXPECT_EQ(files.position(file), std::optional<std::uint64_t>(3));
  EXPECT_EQ(files.readAt(file, got, 4, 10), 0);
  files.close(file);

  EXPECT_EQ(files.openForReading(dir.file("missing")), -1);
  const int folder = files.openForReading(dir.path().string());
  ASSERT_GE(folder, 0);
  EXPECT_EQ(files.regularFileSize(folder), std::nullopt);
  files.close(folder);
  EXPECT_GT(files.physicalMemoryBytes(), 0u);
  EXPECT_GT(files.pageBytes(), 0u);
}

TEST(FailingFileSystem, IsInForceWhileItLives) {
  EXPECT_EQ(&fileSystem(), &posixFileSystem());
  {
    CFailingFileSystem failing(0);
    EXPECT_EQ(&fileSystem(), &failing);
  }
  EXPECT_EQ(&fileSystem(), &posixFileSystem());
}

// A save that outgrows the disk fails and keeps the earlier file; one that
// fits replaces it, and counts against what is left.
TEST(FailingFileSystem, ASaveFailsOnceTheDiskIsFull) {
  TempDir dir;
  const std::string path = dir.file("saved.txt");
  writeFile(path, "earlier");
  CFailingFileSystem disk(100);
  struct Case {
    std::size_t bytes;
    bool saved;
  } cases[] = {{101, false}, {60, true}, {41, false}, {40, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string before = readFile(path);
    CAtomicFile file(path);
    file.stream() << std::string(c.bytes, 'x');
    if (c.saved) {
      file.commit();
      EXPECT_EQ(readFile(path), std::string(c.bytes, 'x'));
    } else {
      EXPECT_NSP(file.commit(), "Could not write the file: " + path);
      EXPECT_EQ(readFile(path), before);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

// A read that reaches a bad part of the disk fails: a file read whole is
// then not read at all.
TEST(FailingFileSystem, AReadPastItsBudgetFails) {
  TempDir dir;
  const std::string path = dir.file("read.txt");
  writeFile(path, std::string(1000, 'r'));
  CFailingFileSystem disk(CFailingFileSystem::kUnlimited, 999);
  EXPECT_FALSE(readWholeFile(path, 0).has_value());
  disk.setReadable(1000);
  const std::optional<CWholeFile> whole = readWholeFile(path, 0);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->text(), std::string(1000, 'r'));
}
