#include "base/atomic_file.h"

#include <filesystem>

#include "base/background_removal.h"
#include "base/test_support.h"

using tabulink_testing::readFile;
using tabulink_testing::TempDir;
using tabulink_testing::writeFile;

namespace {

std::size_t filesIn(const TempDir& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
}

}  // namespace

constexpr CAtomicFile::Replacement kReplacements[] = {CAtomicFile::Replacement::CrashSafe,
                                                      CAtomicFile::Replacement::Quick};

TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit) {
  for (const CAtomicFile::Replacement replacement : kReplacements) {
    TempDir dir;
    const std::string target = dir.file("out.txt");
    writeFile(target, "earlier");
    {
      CAtomicFile file(target, std::ios::binary, replacement);
      file.stream() << "new";
      EXPECT_EQ(readFile(target), "earlier");
      file.commit();
    }
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(filesIn(dir), 1u);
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
      CAtomicFile file(target, std::ios::binary, replacement);
      file.stream() << text;
      file.commit();
      EXPECT_EQ(readFile(target), text);
    }
    finishBackgroundRemovals();
    EXPECT_EQ(filesIn(dir), 1u);
  }
}

// A rename that fails (here: a folder holds the target's name) leaves what
// held the name in place.
TEST(AtomicFile, AFailedRenameLeavesTheEarlierTarget) {
  for (const CAtomicFile::Replacement replacement : kReplacements) {
    TempDir dir;
    const std::string target = dir.file("out");
    std::filesystem::create_directory(target);
    writeFile(target + "/inside.txt", "kept");
    CAtomicFile file(target, std::ios::binary, replacement);
    file.stream() << "new";
    EXPECT_NSP(file.commit(), "Could not write the file: " + target);
    EXPECT_EQ(readFile(target + "/inside.txt"), "kept");
    EXPECT_EQ(filesIn(dir), 1u);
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
  EXPECT_EQ(filesIn(dir), 1u);
}

TEST(AtomicFile, MissingFolderFailsWithoutLeavingAnything) {
  TempDir dir;
  const std::string target = dir.file("absent/out.txt");
  CAtomicFile file(target);
  EXPECT_FALSE(file.stream().good());
  file.stream() << "x";
  EXPECT_NSP(file.commit(), "Could not write the file: " + target);
  EXPECT_FALSE(std::filesystem::exists(target));
}
