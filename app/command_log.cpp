#include "app/command_log.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "app/user_state_folder.h"
#include "base/atomic_file.h"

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

// Writes blocks to the log's file on a thread of its own, in the order they
// are handed over, with a few blocks in flight. The thread looks for blocks
// every so often instead of being woken for each: on a virtual machine a
// wake-up costs the command that sends it tens of microseconds, and a table
// of ten million rows hands over hundreds of blocks. Between hand() and the
// answer of drain(), only this thread touches the stream.
class CCommandLog::CBlockWriter {
public:
  CBlockWriter(std::ostream& out, std::size_t blockSize) : out_(out), blockSize_(blockSize) {
    full_.reserve(kBlocksInFlight);
    free_.reserve(kBlocksInFlight);
    thread_ = std::thread([this] { run(); });
  }
  ~CBlockWriter() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();  // after the blocks handed over are written
  }
  CBlockWriter(const CBlockWriter&) = delete;
  CBlockWriter& operator=(const CBlockWriter&) = delete;

  // Takes the first `used` bytes of `block` to write after those handed
  // before, and leaves a free block in its place. False when a write has
  // failed.
  bool hand(CLargeBlock& block, std::size_t used) {
    std::unique_lock lock(mutex_);
    if (free_.empty() && made_ < kBlocksInFlight) {
      lock.unlock();
      CLargeBlock fresh(blockSize_);  // may fail: nothing is handed over yet
      lock.lock();
      free_.push_back(std::move(fresh));
      ++made_;
    }
    changed_.wait(lock, [this] { return !free_.empty(); });
    full_.push_back({std::move(block), used});
    block = std::move(free_.back());
    free_.pop_back();
    return !failed_;
  }
  // Waits until every block handed over is written; false when a write failed.
  bool drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return full_.empty() && !writing_; });
    return !failed_;
  }

private:
  struct CPending {
    CLargeBlock block;
    std::size_t used = 0;
  };
  static constexpr std::size_t kBlocksInFlight = 3;  // besides the one being filled
  static constexpr std::chrono::microseconds kLookAgain{100};

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait_for(lock, kLookAgain, [this] { return !full_.empty() || stopping_; });
      if (full_.empty()) {
        if (stopping_) return;
        continue;
      }
      CPending next = std::move(full_.front());
      full_.erase(full_.begin());
      writing_ = true;
      lock.unlock();
      out_.write(next.block.get(), static_cast<std::streamsize>(next.used));
      const bool written = out_.good();
      lock.lock();
      failed_ = failed_ || !written;
      writing_ = false;
      free_.push_back(std::move(next.block));
      changed_.notify_all();  // a wait for a free block, or drain()
    }
  }

  std::ostream& out_;
  const std::size_t blockSize_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<CPending> full_;     // handed over, oldest first
  std::vector<CLargeBlock> free_;  // written, ready to be filled again
  std::size_t made_ = 0;           // blocks this writer has made
  bool writing_ = false;
  bool failed_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

CCommandLog CCommandLog::inStateFolder(std::string_view fileName) {
  const std::filesystem::path folder = userStateFolder();
  if (folder.empty()) return CCommandLog(std::filesystem::path());
  makeStateFolder(folder);
  return CCommandLog(folder / fileName);
}

CCommandLog CCommandLog::at(const CLogPlace& place, std::string_view fileName) {
  if (place.off) return CCommandLog(std::filesystem::path());
  std::filesystem::path name(fileName);
  if (!place.suffix.empty()) name = name.stem().string() + place.suffix + name.extension().string();
  if (place.folder.empty()) return inStateFolder(name.string());
  // A folder that cannot be made shows as the log that cannot be written.
  std::error_code ignored;
  std::filesystem::create_directories(place.folder, ignored);
  return CCommandLog(place.folder / name);
}

CCommandLog::CCommandLog(const std::filesystem::path& path, LogFlush flush) : path_(path), flush_(flush) {
  if (path_.empty()) return;
  file_ = std::make_unique<CAtomicFile>(path_.string(), CAtomicFile::Replacement::Quick);
  open_ = file_->stream().good();
  if (open_) block_ = CLargeBlock(kBlockSize);
}

CCommandLog::CCommandLog(CCommandLog&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::move(other.file_)),
      block_(std::move(other.block_)),
      writer_(std::move(other.writer_)),
      used_(other.used_),
      flush_(other.flush_),
      open_(other.open_),
      writerUnavailable_(other.writerUnavailable_) {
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
  writer_.reset();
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
  if (used_ + size > kBlockSize) writeBlock();
  if (size > kBlockSize) {
    flush();
    if (!open_) return;
    // A line longer than a block goes out on its own, whole.
    std::ostream& out = file_->stream();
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

void CCommandLog::lines(std::string_view text) {
  if (flush_ == LogFlush::EveryLine) {
    while (open_ && !text.empty()) {
      const std::size_t end = text.find(kLineEnd);
      if (end == std::string_view::npos) return writeLine({text});
      writeLine({text.substr(0, end)});
      text.remove_prefix(end + kLineEnd.size());
    }
    return;
  }
  if (text.size() >= kBlockSize) {
    // Lines of a block or more go out as they are, after the block before
    // them: copied into blocks they cost as much again as their writing.
    flush();
    if (!open_) return;
    std::ostream& out = file_->stream();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) open_ = false;
    return;
  }
  // A block holds what fits of them, the rest goes on in the next: the
  // file gets the same bytes.
  while (open_ && !text.empty()) {
    if (used_ == kBlockSize) writeBlock();
    const std::size_t count = std::min(text.size(), kBlockSize - used_);
    std::memcpy(block_.get() + used_, text.data(), count);
    used_ += count;
    text.remove_prefix(count);
  }
}

void CCommandLog::writeBlock() {
  if (!open_ || used_ == 0) return;
  if (!writer_ && !writerUnavailable_) {
    try {
      writer_ = std::make_unique<CBlockWriter>(file_->stream(), kBlockSize);
    } catch (const std::system_error&) {
      writerUnavailable_ = true;  // no thread to be had: the blocks are written here
    }
  }
  // A disk that fills up loses the log, not the command.
  if (writer_) {
    if (!writer_->hand(block_, used_)) open_ = false;
  } else {
    std::ostream& out = file_->stream();
    out.write(block_.get(), static_cast<std::streamsize>(used_));
    if (!out) open_ = false;
  }
  used_ = 0;
}

void CCommandLog::flush() {
  if (!open_) return;
  writeBlock();
  if (writer_ && !writer_->drain()) open_ = false;
  std::ostream& out = file_->stream();
  out.flush();
  if (!out) open_ = false;
}
