#include "model/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <vector>

#include "model/nsp_exception.h"

namespace {

constexpr std::size_t kStreamBufferSize = 1 << 20;

[[noreturn]] void raiseWriteFailure(const std::string& path) {
  throw nsp_exception("Could not write the file: " + path);
}

// The mode the renamed file keeps: that of the file it replaces, otherwise
// what a newly created file would get under the process's umask.
mode_t targetMode(const std::string& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Creates an empty temporary beside `path`; the empty text when none can be.
std::string createTemporary(const std::string& path) {
  std::string name = path + ".tmp-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return {};
  ::fchmod(fd, targetMode(path));
  ::close(fd);
  return name;
}

}  // namespace

void writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write) {
  const std::string temporary = createTemporary(path);
  std::vector<char> buffer(kStreamBufferSize);
  std::ofstream out;
  out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  if (!temporary.empty()) out.open(temporary, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) out.setstate(std::ios::failbit);

  const auto discard = [&] {
    out.close();
    if (!temporary.empty()) std::remove(temporary.c_str());
  };
  try {
    write(out);
  } catch (const nsp_exception&) {
    discard();
    throw;
  } catch (const std::exception&) {
    discard();
    raiseWriteFailure(path);
  } catch (...) {
    discard();
    throw;
  }
  out.flush();
  const bool written = out.good();
  out.close();
  if (!written || out.fail() || temporary.empty() || std::rename(temporary.c_str(), path.c_str()) != 0) {
    discard();
    raiseWriteFailure(path);
  }
}
