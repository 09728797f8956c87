#pragma once

// Helpers for the tests of every subsystem: exact failure messages, temporary
// folders, whole-file reads and writes, and the peers' files beside the project.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "base/nsp_exception.h"

// Expects `statement` to raise nsp_exception whose what() is exactly `expected`.
#define EXPECT_NSP(statement, expected)                                                      \
  do {                                                                                       \
    try {                                                                                    \
      statement;                                                                             \
      ADD_FAILURE() << "expected nsp_exception \"" << (expected) << "\" from " << #statement \
                    << ", but nothing was raised";                                           \
    } catch (const nsp_exception& failure) {                                                 \
      EXPECT_EQ(std::string(failure.what()), std::string(expected)) << #statement;           \
    }                                                                                        \
  } while (false)

namespace tabulink_testing {

// A fresh folder removed with everything in it when the object goes.
class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tabulink-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
  std::filesystem::path path_;
};

inline void writeFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fixture beside the test's source: sourcePath("table/testdata/x.csv").
inline std::string sourcePath(std::string_view relative) {
  return (std::filesystem::path(TABULINK_SOURCE_DIR) / relative).string();
}

// The peers' files; tests call GTEST_SKIP() when this answers empty.
inline std::string peerPath(std::string_view relative) {
  const std::filesystem::path path = std::filesystem::path(TABULINK_SHARED_DIR) / "peers" / relative;
  return std::filesystem::exists(path) ? path.string() : std::string();
}

}  // namespace tabulink_testing

#define SKIP_WITHOUT_PEERS(path) \
  if ((path).empty()) GTEST_SKIP() << "the peers' files (../shared/peers) are absent"
