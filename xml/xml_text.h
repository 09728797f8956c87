#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/network.h"

// The characters XML 1.0 has no room for: the C0 controls but tab, line feed
// and carriage return (NUL among them), and U+FFFE and U+FFFF. Not even a
// reference may stand for one, and a reader that meets one refuses the whole
// document. Every XML document we write holds U+FFFD, the replacement
// character, in their place, and the command's account says how many.

inline constexpr std::string_view kXmlReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

constexpr bool xmlCannotHold(char32_t codePoint) noexcept {
  return (codePoint < 0x20 && codePoint != '\t' && codePoint != '\n' && codePoint != '\r') || codePoint == 0xFFFE ||
         codePoint == 0xFFFF;
}

// How many characters of `text` XML cannot hold, as the writers read text:
// a byte outside a valid UTF-8 sequence stands for the Latin-1 character of
// its value, which XML holds.
std::int64_t countXmlUnholdable(std::string_view text) noexcept;

// The same over every text of `network` that a document of it holds: its id
// and time period, node-set types and names, node ids and titles, graph
// descriptors, and the names, categories and values of every property and
// measure; with `edgeAttributes` also those of the edges' attributes (each
// pair of an undirected graph between one node set once). Each text counts
// once, however often the document names it.
std::int64_t countXmlUnholdable(const CNetwork& network, bool edgeAttributes);

// For the account of a save of `network` as DyNetML, or as GraphML when
// `graphml`: ", N characters XML cannot hold written as U+FFFD", or nothing
// when it holds none.
std::string xmlReplacementNote(const CNetwork& network, bool graphml);
