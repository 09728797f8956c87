#pragma once

// The log a table command keeps of what it did: a text file replaced on every
// run, one line per event, lines ended by CR LF.
//
// A log that cannot be opened or written does not stop the command: its
// lines are dropped. Lines are collected and written in blocks (and whatever
// is pending when the log is closed, also when the command fails), so a pass
// over a million rows is not slowed by a write per line; flush() writes the
// pending lines at once. Full blocks are written by a thread of the log's own
// while the command fills the next one: the file system's copying of tens of
// megabytes then costs the command nothing. The file gets the same bytes in
// the same order as if each block were written in place.
//
// The new log replaces the earlier one when it is closed, complete: until
// then its lines go to a temporary file beside it. So a disk that fills up
// leaves the earlier log whole rather than cut short, and no temporary file
// behind. The earlier log leaves its name just before the new one takes it:
// renamed over it, a log of hundreds of megabytes would wait for the file
// system to start writing it out (a tenth of a second on ten million rows).
// close() says so when the log could not be written; a log that is only
// destroyed (its command failed, and that failure is the one to show) is
// kept as well as it can be, silently.

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "base/large_array.h"
#include "base/short_copy.h"

class CAtomicFile;

// Where a table command keeps its log. The window keeps every log in the
// user's state folder under its own name; the command line may put them in
// another folder, keep one a step apart by a suffix, or keep none.
struct CLogPlace {
  std::filesystem::path folder;  // empty: the user's state folder
  std::string suffix;            // put before the name's extension: "_2"
  bool off = false;              // no log is written
};

enum class LogFlush {
  Blocks,     // write when a block has filled up, and on flush() and close
  EveryLine,  // write and flush each line as it is added
};

class CCommandLog {
public:
  static constexpr std::string_view kAddGraphLog = "add_graph_logfile.txt";
  static constexpr std::string_view kAddAttributesLog = "add_attributes_logfile.txt";

  // Opens the log `fileName` in the user's state folder, creating the folder
  // (readable by the user alone) when it is missing.
  static CCommandLog inStateFolder(std::string_view fileName);
  // Opens the log `fileName` where `place` says (a given folder is created
  // when missing), or a log that drops its lines when `place` is off.
  static CCommandLog at(const CLogPlace& place, std::string_view fileName);

  // Opens a log that will replace `path`; the log drops its lines when it cannot.
  explicit CCommandLog(const std::filesystem::path& path, LogFlush flush = LogFlush::Blocks);
  ~CCommandLog();
  CCommandLog(CCommandLog&&) noexcept;
  CCommandLog(const CCommandLog&) = delete;
  CCommandLog& operator=(const CCommandLog&) = delete;
  CCommandLog& operator=(CCommandLog&&) = delete;

  bool isOpen() const noexcept { return open_; }
  const std::filesystem::path& path() const noexcept { return path_; }

  // The first line of a table command's log: the table's path between two
  // runs of hyphens.
  void tableHeading(std::string_view tablePath);
  // One line made of `pieces` (string literals and texts), joined as they
  // stand. Inline: a pass over a table logs a line or two per row, and each
  // piece then copies with its own size, a literal's known without counting.
  template <typename... Pieces>
  void line(const Pieces&... pieces) {
    if (!open_) return;
    const std::size_t size = (textOf(pieces).size() + ... + kLineEnd.size());
    if (used_ + size > kBlockSize || flush_ == LogFlush::EveryLine) return writeLine({textOf(pieces)...});
    char* at = block_.get() + used_;
    ((at = copyShortText(at, textOf(pieces))), ...);
    copyShortText(at, kLineEnd);
    used_ += size;
  }
  // Lines already joined, each ended by "\r\n": the bytes line() would
  // have added for them one by one.
  void lines(std::string_view text);
  void flush();
  // Writes what is pending and puts the log in place of the earlier one.
  // Raises "Could not write the file: " + the log's path when any of it could
  // not be written; the earlier log then stays.
  void close();

  // What ends each line, also of lines joined for lines().
  static constexpr std::string_view kLineEnd = "\r\n";

private:
  // Blocks of a megabyte: a table of a million rows logs tens of megabytes,
  // but a few blocks of several megabytes each, filled and written in turn,
  // would push the node index of a large set out of the processor's cache
  // (with 4 MiB blocks, Add Graph of ten million rows took 5 to 8 % longer).
  // A block is not cleared, so a short log touches only the pages it fills.
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  // A character array is a string literal: all of it but its closing NUL.
  template <std::size_t N>
  static constexpr std::string_view textOf(const char (&literal)[N]) noexcept {
    return {literal, N - 1};
  }
  static constexpr std::string_view textOf(std::string_view text) noexcept { return text; }
  class CBlockWriter;
  // Hands the pending lines to the writer thread (or writes them here when no
  // thread could start); open_ ends when a write has failed.
  void writeBlock();
  // line() when the block is full, the line long or the log flushed per line.
  void writeLine(std::initializer_list<std::string_view> pieces);
  void finish() noexcept;

  std::filesystem::path path_;
  std::unique_ptr<CAtomicFile> file_;
  CLargeBlock block_;                     // the pending lines, used_ bytes of them
  std::unique_ptr<CBlockWriter> writer_;  // started by the first full block
  std::size_t used_ = 0;
  LogFlush flush_;
  bool open_ = false;
  bool writerUnavailable_ = false;
};
