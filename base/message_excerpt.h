#pragma once

// How a message quotes a text of the input (a line, a tag): whole when short,
// else its first kMessageExcerptBytes bytes and how long it was, so that a
// line of megabytes does not become a message of megabytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kMessageExcerptBytes = 200;

// `text`, or its first kMessageExcerptBytes bytes (fewer, so as not to cut a
// UTF-8 character) followed by "... (N bytes)".
inline std::string messageExcerpt(std::string_view text) {
  if (text.size() <= kMessageExcerptBytes) return std::string(text);
  std::size_t cut = kMessageExcerptBytes;
  for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) --cut;
  return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

inline constexpr std::size_t kMessageListEntries = 20;

// `texts` joined by ", ", cut after the first kMessageListEntries with
// "... and N more": a table of ten thousand columns would make a line of
// every name.
inline std::string messageList(const std::vector<std::string>& texts) {
  std::string out;
  const std::size_t shown = texts.size() > kMessageListEntries ? kMessageListEntries : texts.size();
  for (std::size_t i = 0; i < shown; ++i) (out += i == 0 ? "" : ", ") += texts[i];
  if (shown < texts.size()) out += ", ... and " + std::to_string(texts.size() - shown) + " more";
  return out;
}
