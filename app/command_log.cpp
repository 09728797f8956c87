#include "app/command_log.h"

#include <exception>
#include <system_error>

#include "app/user_state_folder.h"
#include "model/atomic_file.h"

namespace {

// Creates the folder readable by the user alone, as a state folder should be;
// one that exists already keeps its permissions.
void makeStateFolder(const std::filesystem::path& folder) {
  std::error_code failed;
  if (std::filesystem::is_directory(folder, failed)) return;
  std::filesystem::create_directories(folder, failed);
  if (!failed) std::filesystem::permissions(folder, std::filesystem::perms::owner_all, failed);
}

}  // namespace

CCommandLog CCommandLog::inStateFolder(std::string_view fileName) {
  const std::filesystem::path folder = userStateFolder();
  if (folder.empty()) return CCommandLog(std::filesystem::path());
  makeStateFolder(folder);
  return CCommandLog(folder / fileName);
}

CCommandLog::CCommandLog(const std::filesystem::path& path, LogFlush flush) : path_(path), flush_(flush) {
  if (path_.empty()) return;
  file_ = std::make_unique<CAtomicFile>(path_.string());
  open_ = file_->stream().good();
  if (open_) block_ = std::make_unique_for_overwrite<char[]>(kBlockSize);
}

CCommandLog::CCommandLog(CCommandLog&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::move(other.file_)),
      block_(std::move(other.block_)),
      used_(other.used_),
      flush_(other.flush_),
      open_(other.open_) {
  other.open_ = false;
}

CCommandLog::~CCommandLog() { finish(); }

void CCommandLog::finish() noexcept {
  if (!file_) return;
  try {
    close();
  } catch (const std::exception&) {
    // The earlier log stays; the command's own outcome is what counts here.
  }
}

void CCommandLog::close() {
  if (!file_) return;
  flush();
  const std::unique_ptr<CAtomicFile> file = std::move(file_);
  // A write that failed has closed the log: the commit reports it.
  if (!open_) file->stream().setstate(std::ios::failbit);
  open_ = false;
  file->commit();
}

void CCommandLog::tableHeading(std::string_view tablePath) {
  line("------------------------------------", tablePath, "-----------------------------------");
}

void CCommandLog::writeLine(std::initializer_list<std::string_view> pieces) {
  std::size_t size = kLineEnd.size();
  for (const std::string_view piece : pieces) size += piece.size();
  if (used_ + size > kBlockSize) flush();
  if (size > kBlockSize) {
    // A line longer than a block goes out on its own, whole.
    std::ofstream& out = file_->stream();
    for (const std::string_view piece : pieces) out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    out.write(kLineEnd.data(), static_cast<std::streamsize>(kLineEnd.size()));
    out.flush();
    if (!out) open_ = false;
    return;
  }
  char* at = block_.get() + used_;
  for (const std::string_view piece : pieces) at = copyShortText(at, piece);
  copyShortText(at, kLineEnd);
  used_ += size;
  if (flush_ == LogFlush::EveryLine) flush();
}

void CCommandLog::flush() {
  if (!open_ || used_ == 0) return;
  std::ofstream& out = file_->stream();
  out.write(block_.get(), static_cast<std::streamsize>(used_));
  out.flush();
  used_ = 0;
  // A disk that fills up loses the log, not the command.
  if (!out) open_ = false;
}
