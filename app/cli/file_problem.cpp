/*
 * Finds out why a file failed to open by probing after the fact: a path to read is opened once
 * more, a path to write has its folder checked. fileProblemLine picks the probe by the text of the
 * message. An empty result means the probe met no obstacle, so a cause that has since passed
 * yields no line.
 */
#include "app/cli/file_problem.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/file_system.h"
#include "base/text.h"
#include "xml/xml_writer.h"

std::string readProblem(const std::string& path) {
  IFileSystem& files = fileSystem();
  const int file = files.openForReading(path);
  if (file < 0) return std::strerror(errno);
  files.close(file);
  // Opening a folder for reading can succeed on POSIX systems, so the kind is checked too.
  const std::optional<IFileSystem::Status> status = files.status(path);
  return status && status->kind == IFileSystem::Kind::Folder ? std::strerror(EISDIR) : std::string();
}

std::string writeProblem(const std::string& path) {
  std::error_code failed;
  if (std::filesystem::is_directory(path, failed)) return std::strerror(EISDIR);
  // A save writes a file beside its target and renames it: the folder must
  // take a new file.
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare name such as out.csv has no parent, so the current folder is probed.
  const std::string folder = parent.empty() ? "." : parent.string();
  if (!fileSystem().mayCreateIn(folder)) return std::strerror(errno);
  return {};
}

std::string fileProblemLine(std::string_view message, const std::string& readPath, const std::string& writePath) {
  const bool reading = message.find(kCouldNotOpenText) != std::string_view::npos;
  const bool writing = message.find(kBadStreamText) != std::string_view::npos;
  const std::string& path = reading ? readPath : writing ? writePath : readPath;
  if ((!reading && !writing) || path.empty()) return {};
  const std::string problem = reading ? readProblem(path) : writeProblem(path);
  return problem.empty() ? std::string() : path + ": " + problem;
}

bool namesStandardOutput(std::string_view path) noexcept { return path == "-" || path == "/dev/stdout"; }

bool namesSameFile(const std::string& a, const std::string& b) {
  std::error_code failed;
  if (std::filesystem::equivalent(a, b, failed)) return true;
  // Reached also when a file does not exist yet, where equivalent() cannot match; with a folder
  // /d, the paths /d/./x and /d/x then compare equal. A path that cannot be resolved counts as
  // different.
  const std::filesystem::path first = std::filesystem::weakly_canonical(a, failed);
  if (failed) return false;
  const std::filesystem::path second = std::filesystem::weakly_canonical(b, failed);
  return !failed && first == second;
}
