#pragma once

#include <string>
#include <string_view>

// A label as the text writers put it: as it is where a reader gives it back
// as it is, otherwise in double quotes with each quote doubled, as the
// tokenizer under our readers and spreadsheet readers (pandas among them)
// read quoted fields. Quoted are the empty label, one holding a delimiter, a
// double quote or a line break, one opening with a quote character (read as
// the start of a quoted field) and one with blanks at either end (which
// readers trim).
inline bool labelNeedsQuotes(std::string_view label, std::string_view delimiters) noexcept {
  if (label.empty()) return true;
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  if (isBlank(label.front()) || isBlank(label.back()) || label.front() == '\'') return true;
  for (const char c : label) {
    if (c == '"' || c == '\r' || c == '\n' || delimiters.find(c) != std::string_view::npos) return true;
  }
  return false;
}

// Our readers read every line break inside quotes as a line feed, and a lone
// CR in a file's first line would make CR end its lines: a CR, alone or
// before LF, is written as the line feed it reads back as (the writers count
// such labels among what they leave behind).
inline void appendQuotedLabel(std::string& out, std::string_view label, std::string_view delimiters) {
  if (!labelNeedsQuotes(label, delimiters)) {
    out.append(label);
    return;
  }
  out.push_back('"');
  for (std::size_t at = 0; at < label.size(); ++at) {
    const char c = label[at];
    if (c == '\r') {
      if (at + 1 < label.size() && label[at + 1] == '\n') ++at;
      out.push_back('\n');
      continue;
    }
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// Whether `label` holds a CR, which appendQuotedLabel writes as a line feed.
inline bool labelHoldsCarriageReturn(std::string_view label) noexcept {
  return label.find('\r') != std::string_view::npos;
}
