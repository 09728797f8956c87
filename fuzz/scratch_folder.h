#pragma once

#include <string>
#include <string_view>
#include <vector>

// A folder of the fuzzing process for readers and saves that work on paths.
// It is made once, in memory-backed storage where the system has it
// (/dev/shm), and removed with everything in it when the process ends
// normally. Each target uses a few fixed file names, rewritten per input.
class CScratchFolder {
public:
  static CScratchFolder& instance();

  CScratchFolder(const CScratchFolder&) = delete;
  CScratchFolder& operator=(const CScratchFolder&) = delete;

  std::string path(std::string_view name) const;
  // Writes `bytes` as the file `name` and answers its path.
  std::string write(std::string_view name, std::string_view bytes) const;
  // The whole file, or nothing when it cannot be read.
  std::string read(std::string_view name) const;
  // The names of the files in the folder, sorted.
  std::vector<std::string> names() const;
  // Removes every file in the folder.
  void empty() const;

private:
  CScratchFolder();
  ~CScratchFolder();

  std::string folder_;
};
