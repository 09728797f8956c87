/*
 * Keeps one temporary folder per process, made on the first call of instance() and reached by file
 * name. Failing to make the folder or write a file aborts, because a target would otherwise run on
 * the wrong bytes. An abort skips the destructor, so the folder then stays on disk.
 */
#include "fuzz/scratch_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

CScratchFolder& CScratchFolder::instance() {
  static CScratchFolder folder;
  return folder;
}

CScratchFolder::CScratchFolder() {
  std::error_code ignored;
  const fs::path base = fs::is_directory("/dev/shm", ignored) ? fs::path("/dev/shm") : fs::temp_directory_path();
  // mkdtemp overwrites the six X's in place, so they must end the string and the buffer must be
  // writable.
  std::string pattern = (base / "tabulink-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("tabulink fuzz: no scratch folder");
    std::abort();
  }
  folder_ = pattern;
}

CScratchFolder::~CScratchFolder() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

// The name must be relative: joining an absolute one would replace the folder.
std::string CScratchFolder::path(std::string_view name) const { return (fs::path(folder_) / name).string(); }

std::string CScratchFolder::write(std::string_view name, std::string_view bytes) const {
  const std::string file = path(name);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close(), so that a failed final flush is caught as well as a failed open.
  if (!out) {
    std::fprintf(stderr, "tabulink fuzz: cannot write %s\n", file.c_str());
    std::abort();
  }
  return file;
}

std::string CScratchFolder::read(std::string_view name) const {
  std::ifstream in(path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> CScratchFolder::names() const {
  std::vector<std::string> found;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder_, ignored)) found.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets callers compare with a fixed list.
  std::sort(found.begin(), found.end());
  return found;
}

void CScratchFolder::empty() const {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder_, ignored)) fs::remove_all(entry.path(), ignored);
}
