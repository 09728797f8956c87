#include "app/command_log.h"

#include <exception>
#include <system_error>

#include "app/user_state_folder.h"
#include "model/atomic_file.h"

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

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
  if (open_ && flush_ == LogFlush::Blocks) pending_.reserve(kBlockSize + 1024);
}

CCommandLog::CCommandLog(CCommandLog&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::move(other.file_)),
      pending_(std::move(other.pending_)),
      flush_(other.flush_),
      open_(other.open_) {
  other.open_ = false;
}

CCommandLog::~CCommandLog() {
  flush();
  if (!file_) return;
  if (!open_) {
    file_->discard();
    return;
  }
  try {
    file_->commit();
  } catch (const std::exception&) {
    // The earlier log stays; the command goes on.
  }
}

void CCommandLog::tableHeading(std::string_view tablePath) {
  line({"------------------------------------", tablePath, "-----------------------------------"});
}

void CCommandLog::line(std::initializer_list<std::string_view> pieces) {
  if (!open_) return;
  for (const std::string_view piece : pieces) pending_.append(piece);
  pending_.append("\r\n");
  if (flush_ == LogFlush::EveryLine || pending_.size() >= kBlockSize) flush();
}

void CCommandLog::flush() {
  if (!open_ || pending_.empty()) return;
  std::ofstream& out = file_->stream();
  out.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
  out.flush();
  pending_.clear();
  // A disk that fills up loses the log, not the command.
  if (!out) open_ = false;
}
