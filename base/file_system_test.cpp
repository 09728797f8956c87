/*
 * Checks the system's file system on real files in temporary folders, then the failing one through
 * the code that saves and reads files. The first tests call posixFileSystem() directly. The later
 * ones make a CFailingFileSystem and hand it to nobody: CAtomicFile and readWholeFile() meet it
 * because it is in force while it lives. Two of the case tables work on state that carries over
 * from row to row, so the order of their rows is part of the test.
 */
#include "base/file_system.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "base/atomic_file.h"
#include "base/failing_file_system.h"
#include "base/test_support.h"
#include "base/whole_file.h"
#include "base/worker_pool.h"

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
  // Bytes 6 to 9, up to the very end of the ten. It runs before the sequential read, which would
  // otherwise have no way to show a position moved by mistake.
  EXPECT_EQ(files.readAt(file, got, 4, 6), 4);
  EXPECT_EQ(std::string(got, 4), "6789");
  EXPECT_EQ(files.read(file, got, 3), 3);  // the positional read left the position at the start
  EXPECT_EQ(std::string(got, 3), "012");
  EXPECT_EQ(files.position(file), std::optional<std::uint64_t>(3));
  // Offset 10 is just past the last byte: the end gives 0, not the -1 of a failed read.
  EXPECT_EQ(files.readAt(file, got, 4, 10), 0);
  files.close(file);

  EXPECT_EQ(files.openForReading(dir.file("missing")), -1);
  // A folder can be opened for reading, so an open descriptor alone does not prove a regular file;
  // the size must come back empty.
  const int folder = files.openForReading(dir.path().string());
  ASSERT_GE(folder, 0);
  EXPECT_EQ(files.regularFileSize(folder), std::nullopt);
  files.close(folder);
  EXPECT_GT(files.physicalMemoryBytes(), 0u);
  EXPECT_GT(files.pageBytes(), 0u);
}

// The names the atomic replacement works with: each operation leaves the
// folder as listed, and one that cannot be done leaves it as it was.
TEST(FileSystem, NamesOfFilesAreMadeMovedSwappedAndDropped) {
  TempDir dir;
  IFileSystem& files = posixFileSystem();
  const std::string a = dir.file("a");
  const std::string b = dir.file("b");
  writeFile(a, "A");
  writeFile(b, "B");
  // Shows names and contents in one text, such as "a=A b=B ", so that a wrong move, a lost file
  // and a leftover one all show in a single comparison. The names are sorted because namesIn()
  // gives them in no set order.
  const auto listed = [&] {
    std::vector<std::string> names = files.namesIn(dir.path().string());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += name + "=" + readFile(dir.file(name)) + " ";
    return joined;
  };
  const std::string c = dir.file("c");
  enum class Op { Link, Exchange, Rename, Remove };
  const auto run = [&](Op op, const std::string& from, const std::string& to) {
    switch (op) {
      case Op::Link: return files.link(from, to);
      case Op::Exchange: return files.exchange(from, to);
      case Op::Rename: return files.rename(from, to);
      case Op::Remove: return files.remove(from);
    }
    // Each Op returns from within the switch; this gives the lambda a value on the path after it.
    return false;
  };
  // Each row starts from the folder the row before it left. Linking a as c gives the file holding
  // "A" two names, and linking onto b is refused as b is taken. After the exchange a holds "B" and
  // b holds "A"; renaming a to b then drops b's "A", yet c keeps it, being a name of its own. The
  // repeated rename and remove fail because their source is gone by then.
  struct Case {
    Op op;
    std::string from;
    std::string to;
    bool done;
    const char* after;
  } cases[] = {
      {Op::Link, a, c, true, "a=A b=B c=A "},     {Op::Link, a, b, false, "a=A b=B c=A "},
      {Op::Exchange, a, b, true, "a=B b=A c=A "}, {Op::Rename, a, b, true, "b=B c=A "},
      {Op::Rename, a, b, false, "b=B c=A "},      {Op::Remove, b, "", true, "c=A "},
      {Op::Remove, b, "", false, "c=A "},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.after);
    EXPECT_EQ(run(each.op, each.from, each.to), each.done);
    EXPECT_EQ(listed(), each.after);
  }
  EXPECT_TRUE(files.syncFolder(dir.path().string()));
  EXPECT_FALSE(files.syncFolder(dir.file("missing")));
  EXPECT_TRUE(files.mayCreateIn(dir.path().string()));
  EXPECT_FALSE(files.mayCreateIn(dir.file("missing")));
  EXPECT_TRUE(files.namesIn(dir.file("missing")).empty());
}

// New files: a name already taken says so, and an unnamed file, where the
// system makes them, appears only once it is named.
TEST(FileSystem, NewFilesAndWhatPathsName) {
  TempDir dir;
  IFileSystem& files = posixFileSystem();
  const std::string taken = dir.file("taken");
  writeFile(taken, "12345");
  EXPECT_EQ(files.createNew(taken, 0600), -1);
  // Looked at directly after the call, before another one can change errno.
  EXPECT_EQ(errno, EEXIST);

  const int fresh = files.createNew(dir.file("fresh"), 0600);
  ASSERT_GE(fresh, 0);
  // Differs from the 0600 of the creation, so the status below can show 0640 only if this call
  // took effect.
  EXPECT_TRUE(files.setPermissions(fresh, 0640));
  EXPECT_TRUE(files.write(fresh, "xy", 2));
  EXPECT_TRUE(files.close(fresh));
  const std::optional<IFileSystem::Status> status = files.status(dir.file("fresh"));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->kind, IFileSystem::Kind::Regular);
  EXPECT_EQ(status->size, 2u);
  EXPECT_EQ(status->permissions, 0640u);

  const int unnamed = files.createUnnamed(dir.path().string(), 0600);
  // Not every system or file system makes unnamed files; where none is made, these checks are
  // passed over.
  if (unnamed >= 0) {
    EXPECT_TRUE(files.write(unnamed, "u", 1));
    // The two are "taken" and "fresh": the unnamed file is open and written but not listed.
    EXPECT_EQ(files.namesIn(dir.path().string()).size(), 2u);
    // A refused name must leave the file as it was, so that it can still be named on the next
    // line.
    EXPECT_FALSE(files.nameUnnamed(unnamed, taken));
    EXPECT_TRUE(files.nameUnnamed(unnamed, dir.file("named")));
    files.close(unnamed);
    EXPECT_EQ(readFile(dir.file("named")), "u");
  }

  // The link holds a relative text, resolved from its own folder. linkTarget() must give back that
  // text as stored, while status() follows it and reports the regular file.
  std::filesystem::create_symlink("taken", dir.file("link"));
  struct Case {
    std::string path;
    std::optional<IFileSystem::Kind> kind;
    std::optional<std::string> linkTarget;
  } cases[] = {
      {taken, IFileSystem::Kind::Regular, std::nullopt},
      {dir.file("link"), IFileSystem::Kind::Regular, std::string("taken")},
      {dir.path().string(), IFileSystem::Kind::Folder, std::nullopt},
      {"/dev/null", IFileSystem::Kind::Stream, std::nullopt},
      {dir.file("missing"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<IFileSystem::Status> found = files.status(c.path);
    // A missing path has no kind to compare, so presence is checked first and the kind only where
    // both sides have one.
    EXPECT_EQ(found.has_value(), c.kind.has_value());
    if (found && c.kind) {
      EXPECT_EQ(found->kind, *c.kind);
    }
    EXPECT_EQ(files.linkTarget(c.path), c.linkTarget);
  }
}

// Compares addresses, as it matters which object is in force and not how it behaves. The inner
// scope ends the failing one's life, and the last check sees the system's own back in its place.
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
  // Of the 100 bytes, 101 do not fit and use up nothing; 60 fit and leave 40. Then 41 fail, 40 fit
  // exactly and leave 0, and a single byte fails.
  struct Case {
    std::size_t bytes;
    bool saved;
  } cases[] = {{101, false}, {60, true}, {41, false}, {40, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Read afresh for each row, as the file to be kept is the one the last successful save left.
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
    // Only the saved file may be in the folder, after a failed save as well as a good one: no
    // partly written file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

// A read that reaches a bad part of the disk fails: a file read whole is
// then not read at all.
TEST(FailingFileSystem, AReadPastItsBudgetFails) {
  TempDir dir;
  const std::string path = dir.file("read.txt");
  writeFile(path, std::string(1000, 'r'));
  // Writes are unlimited and reads stop one byte short of the 1000 in the file, so only the last
  // byte is out of reach. The result must be empty, not a text of 999 bytes.
  CFailingFileSystem disk(CFailingFileSystem::kUnlimited, 999);
  EXPECT_FALSE(readWholeFile(path, 0, CWorkerPool::callerOnly()).has_value());
  // Exactly the file's size: a budget that is just enough must not fail the read.
  disk.setReadable(1000);
  const std::optional<CWholeFile> whole = readWholeFile(path, 0, CWorkerPool::callerOnly());
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->text(), std::string(1000, 'r'));
}
