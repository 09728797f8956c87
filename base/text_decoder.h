#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// How the bytes of a table become text, which inside is always UTF-8.
enum class TextEncoding {
  Bytes,        // as they are, no conversion
  Detect,       // a UTF-16 byte-order mark: UTF-16; otherwise UTF-8, with each
                // byte outside a valid sequence taken as its Windows-1252 character
  Utf8,         // UTF-8, refused where not valid
  Utf16,        // byte order from the mark, little-endian without one
  Utf16Le,      // little-endian; a leading mark of that order is dropped
  Utf16Be,      // big-endian; a leading mark of that order is dropped
  Windows1252,  // every byte its Windows-1252 character
  Latin1,       // every byte the character of its number (ISO-8859-1): 0x80-0x9F
                // are the C1 controls, where Windows-1252 has letters and signs
};

// The names an encoding is given by, as users type them, any letter case:
// utf8, utf-8, utf16, utf-16, utf-16le, utf-16be, latin1, latin-1,
// iso-8859-1, cp1252, windows-1252.
inline constexpr std::string_view kEncodingNames[] = {
    "utf-8",  "utf8",    "utf-16",     "utf16",  "utf-16le",     "utf-16be",
    "latin1", "latin-1", "iso-8859-1", "cp1252", "windows-1252",
};

// The encoding one of kEncodingNames gives; false for any other name.
bool encodingFromName(std::string_view name, TextEncoding& encoding) noexcept;

// Turns a table's bytes into UTF-8 as they are read, a block at a time, in the
// reader's own block: UTF-8 that is valid stays where it is and is only
// looked at, so the usual table costs one look over its bytes and no copy.
// A character cut by the end of a block is held back for the next one.
class CTextDecoder {
public:
  enum class Failure { None, InvalidUtf8, OddUtf16, LoneSurrogate };

  explicit CTextDecoder(TextEncoding encoding) noexcept : encoding_(encoding) {}

  // Moves the bytes held back from the last decode to `out`, which has room
  // for four; answers their count. They go before the next bytes read.
  std::size_t takeHeld(char* out) noexcept;

  // `block[from, end)` holds the bytes just read (the held ones first).
  // Turns them into UTF-8 in place, growing `block` where the text is longer
  // than its bytes, and answers where the text ends. Bytes of a character the
  // next read completes are held back unless `last`. Once the input is found
  // invalid, the text ends before the fault and failure() says which.
  std::size_t decode(std::vector<char>& block, std::size_t from, std::size_t end, bool last);

  Failure failure() const noexcept { return failure_; }

private:
  std::size_t decodeUtf8(std::vector<char>& block, std::size_t from, std::size_t end, bool last);
  // Windows-1252 or ISO-8859-1: one character a byte.
  std::size_t decodeSingleBytes(std::vector<char>& block, std::size_t from, std::size_t end);
  std::size_t decodeUtf16(std::vector<char>& block, std::size_t from, std::size_t end, bool last);
  void hold(const char* bytes, std::size_t count) noexcept;

  TextEncoding encoding_;
  bool started_ = false;
  bool bigEndian_ = false;
  Failure failure_ = Failure::None;
  char held_[4] = {};
  std::size_t heldCount_ = 0;
  std::vector<char> scratch_;  // bytes being converted into a longer text
};
