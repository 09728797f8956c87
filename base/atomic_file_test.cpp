#include "base/atomic_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/background_removal.h"
#include "base/test_support.h"

using tabulink_testing::readFile;
using tabulink_testing::TempDir;
using tabulink_testing::writeFile;

namespace {

namespace fs = std::filesystem;

std::size_t filesIn(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

void save(const std::string& target, std::string_view text,
          CAtomicFile::Replacement replacement = CAtomicFile::Replacement::Durable) {
  CAtomicFile file(target, replacement);
  file.stream() << text;
  file.commit();
}

}  // namespace

constexpr CAtomicFile::Replacement kReplacements[] = {CAtomicFile::Replacement::Durable,
                                                      CAtomicFile::Replacement::Quick};

TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit) {
  for (const CAtomicFile::Replacement replacement : kReplacements) {
    TempDir dir;
    const std::string target = dir.file("out.txt");
    writeFile(target, "earlier");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    {
      CAtomicFile file(target, replacement);
      file.stream() << "new";
      EXPECT_EQ(readFile(target), "earlier");
      EXPECT_EQ(filesIn(dir.path()), 1u);  // the file being written has no name yet
      file.commit();
    }
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(filesIn(dir.path()), 1u);
    save(dir.file("fresh.txt"), "made", replacement);
    EXPECT_EQ(readFile(dir.file("fresh.txt")), "made");
  }
}

// A large earlier file is freed off the committing thread; once that is done
// nothing of it is left beside the new one.
TEST(AtomicFile, ReplacesALargeTargetAndRemovesTheEarlierFile) {
  for (const CAtomicFile::Replacement replacement : kReplacements) {
    TempDir dir;
    const std::string target = dir.file("out.txt");
    writeFile(target, std::string(std::size_t{9} << 20, 'e'));
    for (const std::string text : {"new", "newer"}) {
      save(target, text, replacement);
      EXPECT_EQ(readFile(target), text);
    }
    finishBackgroundRemovals();
    EXPECT_EQ(filesIn(dir.path()), 1u);
  }
}

// The earlier file is set aside whole, never written into: another name of
// it still reads what it held, small or large, durable or quick.
TEST(AtomicFile, AnotherNameOfTheEarlierFileKeepsItsText) {
  for (const CAtomicFile::Replacement replacement : kReplacements) {
    for (const std::size_t size : {std::size_t{7}, std::size_t{9} << 20}) {
      TempDir dir;
      const std::string target = dir.file("out.txt");
      const std::string earlier(size, 'e');
      writeFile(target, earlier);
      fs::create_hard_link(target, dir.file("kept.txt"));
      save(target, "new", replacement);
      finishBackgroundRemovals();
      EXPECT_EQ(readFile(target), "new");
      EXPECT_EQ(readFile(dir.file("kept.txt")), earlier);
      EXPECT_EQ(filesIn(dir.path()), 2u);
    }
  }
}

TEST(AtomicFile, AFolderIsRefusedAndKept) {
  for (const CAtomicFile::Replacement replacement : kReplacements) {
    TempDir dir;
    const std::string target = dir.file("out");
    fs::create_directory(target);
    writeFile(target + "/inside.txt", "kept");
    CAtomicFile file(target, replacement);
    EXPECT_TRUE(file.targetIsFolder());
    EXPECT_FALSE(file.stream().good());
    file.stream() << "new";
    EXPECT_NSP(file.commit(), "A folder cannot be replaced by a file: " + target);
    EXPECT_EQ(readFile(target + "/inside.txt"), "kept");
    EXPECT_EQ(filesIn(dir.path()), 1u);
  }
}

TEST(AtomicFile, AnAbandonedWriteLeavesTheEarlierFile) {
  TempDir dir;
  const std::string target = dir.file("out.txt");
  writeFile(target, "earlier");
  {
    CAtomicFile file(target);
    file.stream() << "partial";
  }
  EXPECT_EQ(readFile(target), "earlier");
  EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(AtomicFile, MissingFolderFailsWithoutLeavingAnything) {
  TempDir dir;
  const std::string target = dir.file("absent/out.txt");
  CAtomicFile file(target);
  EXPECT_FALSE(file.stream().good());
  file.stream() << "x";
  EXPECT_NSP(file.commit(), "Could not write the file: " + target);
  EXPECT_FALSE(fs::exists(target));
}

// The file a link names is the one replaced, in its own folder; the link
// stays a link, also when it names a file not made yet.
TEST(AtomicFile, FollowsSymbolicLinks) {
  TempDir dir;
  fs::create_directory(dir.file("real"));
  writeFile(dir.file("real/net.xml"), "earlier");
  fs::create_symlink("real/net.xml", dir.file("link.xml"));
  fs::create_symlink("link.xml", dir.file("second.xml"));
  fs::create_symlink("real/absent.xml", dir.file("dangling.xml"));
  for (const CAtomicFile::Replacement replacement : kReplacements) {
    save(dir.file("second.xml"), "new", replacement);
    EXPECT_TRUE(fs::is_symlink(dir.file("second.xml")));
    EXPECT_TRUE(fs::is_symlink(dir.file("link.xml")));
    EXPECT_EQ(readFile(dir.file("real/net.xml")), "new");
  }
  save(dir.file("dangling.xml"), "made");
  EXPECT_TRUE(fs::is_symlink(dir.file("dangling.xml")));
  EXPECT_EQ(readFile(dir.file("real/absent.xml")), "made");
  EXPECT_EQ(filesIn(dir.path()), 4u);
  EXPECT_EQ(filesIn(dir.file("real")), 2u);
}

// A FIFO, a device and standard output are written as they are: no file
// takes their place.
TEST(AtomicFile, WritesFifosDevicesAndStandardOutputStraightThrough) {
  TempDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string heard;
  std::thread listener([&] { heard = readFile(fifo); });
  save(fifo, "through the pipe");
  listener.join();
  EXPECT_EQ(heard, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));

  save("/dev/null", "gone");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  const std::string captured = dir.file("stdout.txt");
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ASSERT_NE(std::freopen(captured.c_str(), "w", stdout), nullptr);
  save("-", "to standard output");
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_EQ(readFile(captured), "to standard output");
  EXPECT_EQ(filesIn(dir.path()), 2u);
}

// The temporary's name does not grow with the target's.
TEST(AtomicFile, SavesUnderANameAtTheFileSystemsLimit) {
  TempDir dir;
  for (const std::size_t length : {245u, 255u}) {
    const std::string target = dir.file(std::string(length - 4, 'n') + ".xml");
    save(target, "long");
    save(target, "longer", CAtomicFile::Replacement::Quick);
    EXPECT_EQ(readFile(target), "longer");
  }
  EXPECT_EQ(filesIn(dir.path()), 2u);
}

// Temporaries of a save that was killed are removed by the next save into
// their folder, once no process runs under their process id; those of a
// running process stay.
TEST(AtomicFile, ASaveRemovesTheLeftoversOfProcessesThatAreGone) {
  char host[65] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  for (const char* c = host; *c != '\0'; ++c) {
    const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '.';
    if (!plain) GTEST_SKIP() << "the host name " << host << " is written otherwise in file names";
  }
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);  // its id now names no process

  TempDir dir;
  const std::string gone = std::string(".tabulink-") + host + "-" + std::to_string(child);
  const std::string running = std::string(".tabulink-") + host + "-" + std::to_string(::getpid());
  for (const std::string& name : {gone + "-0.tmp", gone + "-3.old", running + "-0.tmp", gone + "-x.tmp",
                                  std::string("notes.tmp") + std::to_string(child) + "-0"}) {
    writeFile(dir.file(name), "left");
  }
  save(dir.file("out.xml"), "new");
  EXPECT_FALSE(fs::exists(dir.file(gone + "-0.tmp")));
  EXPECT_FALSE(fs::exists(dir.file(gone + "-3.old")));
  EXPECT_TRUE(fs::exists(dir.file(running + "-0.tmp")));
  EXPECT_TRUE(fs::exists(dir.file(gone + "-x.tmp")));
  EXPECT_EQ(filesIn(dir.path()), 4u);
}

// Two files read together are both new or both as they were: when the
// second cannot take its name (its folder went while it was written), the
// first gets its earlier file back, or loses the name it did not have.
TEST(AtomicFile, APairIsReplacedWholeOrNotAtAll) {
  for (const bool hadFirst : {true, false}) {
    TempDir dir;
    const std::string first = dir.file("net.##h");
    if (hadFirst) writeFile(first, "earlier");
    fs::create_directory(dir.file("going"));
    const std::string second = dir.file("going/net.##d");
    CAtomicFile header(first);
    CAtomicFile data(second);
    header.stream() << "new";
    data.stream() << "new";
    fs::remove(dir.file("going"));
    EXPECT_NSP(CAtomicFile::commitPair(header, data), "Could not write the file: " + second);
    EXPECT_EQ(fs::exists(first), hadFirst);
    if (hadFirst) {
      EXPECT_EQ(readFile(first), "earlier");
    }
    EXPECT_EQ(filesIn(dir.path()), hadFirst ? 1u : 0u);
  }
}

// A pair whose saving process was killed while it renamed its files is
// finished as the new pair by the next reader or save in its folder,
// whichever of its renames had run; a marker cut short names nothing.
TEST(AtomicFile, AnInterruptedPairIsFinishedAsTheNewPair) {
  char host[65] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  if (std::string_view(host).find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.") !=
      std::string_view::npos) {
    GTEST_SKIP() << "the host name " << host << " is written otherwise in file names";
  }
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string own = std::string(".tabulink-") + host + "-" + std::to_string(child);
  struct Case {
    bool firstRenamed;
    bool markerWhole;
  };
  for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(std::to_string(c.firstRenamed) + std::to_string(c.markerWhole));
    TempDir dir;
    writeFile(dir.file("net.##h"), c.firstRenamed ? "new h" : "old h");
    writeFile(dir.file("net.##d"), "old d");
    if (!c.firstRenamed) writeFile(dir.file(own + "-0.tmp"), "new h");
    writeFile(dir.file(own + "-1.tmp"), "new d");
    const std::string marker = own + "-0.tmp" + '\0' + "net.##h" + '\0' + own + "-1.tmp" + '\0' + "net.##d" + '\0';
    writeFile(dir.file(own + "-2.pair"), c.markerWhole ? marker : marker.substr(0, 9));
    EXPECT_TRUE(CAtomicFile::settleInterruptedSaves(dir.file("net.##h")));
    const bool finished = c.markerWhole;
    EXPECT_EQ(readFile(dir.file("net.##h")), finished || c.firstRenamed ? "new h" : "old h");
    EXPECT_EQ(readFile(dir.file("net.##d")), finished ? "new d" : "old d");
    EXPECT_EQ(filesIn(dir.path()), 2u);
  }
}
