#pragma once

#include <charconv>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

// The decimal digits of `n` written at `at`, which has room for
// kIntChars; answers their end.
inline constexpr std::size_t kIntChars = 20;
inline char* writeInt(char* at, std::int64_t n) noexcept { return std::to_chars(at, at + kIntChars, n).ptr; }

// Text put together in memory and handed to a stream a megabyte at a time:
// a writer of millions of short lines pays one stream call per block, not
// per piece. The stream's state is the caller's to check.
class CBufferedOutput {
public:
  explicit CBufferedOutput(std::ostream& out) : out_(out) { text_.reserve(kBlock + 4096); }
  ~CBufferedOutput() { flush(); }
  CBufferedOutput(const CBufferedOutput&) = delete;
  CBufferedOutput& operator=(const CBufferedOutput&) = delete;

  // The text to append to; call lineDone() after each line or so.
  std::string& text() noexcept { return text_; }
  void put(std::string_view piece) { text_.append(piece); }
  void put(char c) { text_.push_back(c); }
  void putInt(std::int64_t n) {
    char buffer[kIntChars];
    text_.append(buffer, writeInt(buffer, n));
  }
  void lineDone() {
    if (text_.size() >= kBlock) flush();
  }
  void flush() {
    if (text_.empty()) return;
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

private:
  static constexpr std::size_t kBlock = 1 << 20;
  std::ostream& out_;
  std::string text_;
};
