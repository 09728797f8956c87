#pragma once

// How a message quotes a text of the input (a line, a tag): whole when short,
// else its first kMessageExcerptBytes bytes and how long it was, so that a
// line of megabytes does not become a message of megabytes.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kMessageExcerptBytes = 200;

// `text`, or its first kMessageExcerptBytes bytes (fewer, so as not to cut a
// UTF-8 character) followed by "... (N bytes)".
inline std::string messageExcerpt(std::string_view text) {
  if (text.size() <= kMessageExcerptBytes) return std::string(text);
  std::size_t cut = kMessageExcerptBytes;
  for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) --cut;
  return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}
