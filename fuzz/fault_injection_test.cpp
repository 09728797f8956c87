// Failing disks and vanishing files under every save and every reader: a
// failed save is reported with a clear message, the earlier file of that name
// is left as it was and no temporary file stays behind; a reader given a
// folder, an unreadable file or a file cut off mid-line answers with its
// message.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "model/test_support.h"
#include "table/key_creation.h"

using tabulink_testing::readFile;
using tabulink_testing::TempDir;
using tabulink_testing::writeFile;

namespace {

namespace fs = std::filesystem;

// A small file system of its own (a tmpfs of kBytes), mounted for the test's
// life; it needs root, so tests skip when it cannot be had.
class CFullDisk {
 public:
  static constexpr std::size_t kBytes = 64 * 1024;

  CFullDisk() {
    if (::geteuid() != 0) {
      reason_ = "mounting a small tmpfs needs root";
      return;
    }
    const std::string options = "size=" + std::to_string(kBytes);
    if (::mount("tabulink-full-disk", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~CFullDisk() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  CFullDisk(const CFullDisk&) = delete;
  CFullDisk& operator=(const CFullDisk&) = delete;

  bool mounted() const noexcept { return mounted_; }
  const std::string& reason() const noexcept { return reason_; }
  std::string file(std::string_view name) const { return dir_.file(name); }

  // Takes all the space that is left, so that the next write fails.
  void fill() const {
    std::FILE* filler = std::fopen(file("filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::vector<char> block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
  }

  // The names in the file system, sorted, the filler left out.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().filename() != "filler") found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
  std::string reason_;
};

#define SKIP_WITHOUT_FULL_DISK(disk) \
  if (!(disk).mounted()) GTEST_SKIP() << (disk).reason()

// Whether the file holds exactly `content`, without printing a whole file that does not.
::testing::AssertionResult holds(const std::string& path, std::string_view content) {
  const std::string found = readFile(path);
  if (found == content) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << " holds " << found.size() << " bytes beginning \""
                                       << found.substr(0, 40) << "\", not \"" << content << "\"";
}

// A table of `rows` rows whose numeric keys take about 7 bytes a row, catenated ones about 20.
std::string tableOf(int rows) {
  std::string table = "name,place\n";
  for (int i = 0; i < rows; ++i) table += "person " + std::to_string(i) + ",town " + std::to_string(i % 7) + "\n";
  return table;
}

}  // namespace

TEST(FullDisk, KeyFileThatOutgrowsTheDiskKeepsTheEarlierFile) {
  CFullDisk disk;
  SKIP_WITHOUT_FULL_DISK(disk);
  TempDir elsewhere;
  const std::string table = elsewhere.file("table.csv");
  writeFile(table, tableOf(40000));
  const std::string keys = disk.file("keys.txt");
  writeFile(keys, "Key\r\nearlier\r\n");
  for (const KeyKind kind : {KeyKind::Numeric, KeyKind::Catenation}) {
    EXPECT_NSP(createKeys(keys, table, 2, {0, 1}, kind), "Could not write the file: " + keys);
    EXPECT_TRUE(holds(keys, "Key\r\nearlier\r\n"));
    EXPECT_EQ(disk.names(), std::vector<std::string>{"keys.txt"});
  }
}

TEST(FullDisk, KeyFileOnADiskAlreadyFull) {
  CFullDisk disk;
  SKIP_WITHOUT_FULL_DISK(disk);
  TempDir elsewhere;
  const std::string table = elsewhere.file("table.csv");
  writeFile(table, tableOf(3));
  const std::string keys = disk.file("keys.txt");
  writeFile(keys, "Key\r\nearlier\r\n");
  disk.fill();
  EXPECT_NSP(createKeys(keys, table, 2, {0}, KeyKind::Numeric), "Could not write the file: " + keys);
  EXPECT_TRUE(holds(keys, "Key\r\nearlier\r\n"));
  EXPECT_EQ(disk.names(), std::vector<std::string>{"keys.txt"});
}

TEST(BadTableFile, KeyCreationAnswersWithItsMessageAndKeepsTheEarlierFile) {
  TempDir dir;
  const std::string keys = dir.file("keys.txt");
  writeFile(keys, "earlier");
  const std::string cut = dir.file("cut.csv");
  writeFile(cut, "name,place\nalice,\"over the");  // cut off inside a quoted field
  const std::string unreadable = dir.file("unreadable.csv");
  writeFile(unreadable, "name\nalice\n");
  fs::permissions(unreadable, fs::perms::none);
  const bool root = ::geteuid() == 0;  // root reads any file

  struct Case {
    std::string table;
    const char* message;
  } cases[] = {
      {dir.path().string(), "Could not open the file"},
      {dir.file("missing.csv"), "Could not open the file"},
      {cut, "Error in line 1"},
      {root ? std::string() : unreadable, "Could not open the file"},
  };
  for (const Case& c : cases) {
    if (c.table.empty()) continue;
    SCOPED_TRACE(c.table);
    EXPECT_NSP(createKeys(keys, c.table, 2, {0, 1}, KeyKind::Numeric), c.message);
    EXPECT_TRUE(holds(keys, "earlier"));
  }
}

TEST(BadTarget, KeyFileOverAFolderOrInAMissingFolder) {
  TempDir dir;
  const std::string table = dir.file("table.csv");
  writeFile(table, tableOf(3));
  const std::string folder = dir.file("keys");
  fs::create_directory(folder);
  writeFile(dir.file("keys/inside.txt"), "kept");
  EXPECT_NSP(createKeys(folder, table, 2, {0}, KeyKind::Numeric), "Could not write the file: " + folder);
  EXPECT_TRUE(holds(dir.file("keys/inside.txt"), "kept"));
  const std::string missing = dir.file("missing/keys.txt");
  EXPECT_NSP(createKeys(missing, table, 2, {0}, KeyKind::Numeric), "Could not write the file: " + missing);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"keys", "table.csv"}));
}
