/*
 * Checks that a decoder gives the same text and the same failure however its input is cut into
 * reads. The helper below plays the reader's part: each round it puts the bytes held back by the
 * decoder before the newly read ones, has both decoded in the block, and goes on from where the
 * text now ends. Two table-driven tests compare its result with UTF-8 written out byte by byte;
 * the last one checks the lookup of encoding names by itself.
 */
#include "base/text_decoder.h"

#include "base/test_support.h"

namespace {

// Decodes `bytes` handed over `chunk` at a time, as reads would bring them.
std::string decodeInChunks(TextEncoding encoding, std::string_view bytes, std::size_t chunk,
                           CTextDecoder::Failure* failure = nullptr) {
  CTextDecoder decoder(encoding);
  std::vector<char> block(4);
  std::size_t end = 0;
  // `chunk` must be at least 1, or a nonempty input would never advance. An empty input still gets
  // one decode, with `last` set.
  for (std::size_t at = 0;;) {
    const std::size_t take = std::min(chunk, bytes.size() - at);
    const bool last = at + take == bytes.size();
    // Room for the text so far, up to four held bytes and the new ones. The size never goes down
    // here, since decode() may have grown the block itself.
    block.resize(std::max(block.size(), end + 4 + take));
    std::size_t filled = end + decoder.takeHeld(block.data() + end);
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + take),
              block.begin() + static_cast<std::ptrdiff_t>(filled));
    filled += take;
    // Only the bytes from the old `end` on are raw; those before it are finished text and must not
    // be decoded twice.
    end = decoder.decode(block, end, filled, last);
    at += take;
    if (last || decoder.failure() != CTextDecoder::Failure::None) break;
  }
  if (failure != nullptr) *failure = decoder.failure();
  return std::string(block.data(), end);
}

}  // namespace

// Every encoding, handed over in pieces of every size from one byte up, so
// that characters cut by a read's end are put together again.
TEST(TextDecoder, ConvertsToUtf8WhateverTheReadsCut) {
  struct Case {
    const char* name;
    TextEncoding encoding;
    std::string_view bytes;
    std::string_view text;
  };
  using namespace std::literals;
  // Inputs with zero bytes need the sv suffix, as a plain literal would end at the first zero.
  // Literals are split after some hex escapes because an escape takes in every hex digit after it:
  // \xFE followed by a would be one number. In the little-endian case, 3D D8 00 DE are the units
  // D83D DE00, a surrogate pair for U+1F600, in UTF-8 F0 9F 98 80.
  const Case cases[] = {
      {"ascii", TextEncoding::Detect, "a,b\r\nc", "a,b\r\nc"},
      {"utf-8", TextEncoding::Detect, "jos\xC3\xA9,\xE4\xB8\xAD\xF0\x9F\x98\x80",
       "jos\xC3\xA9,\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {"stray bytes", TextEncoding::Detect, "jos\xE9,\x80 \x81,\xC3", "jos\xC3\xA9,\xE2\x82\xAC \xC2\x81,\xC3\x83"},
      {"windows-1252 given", TextEncoding::Windows1252, "\xC3\xA9\x9F", "\xC3\x83\xC2\xA9\xC5\xB8"},
      {"utf-16 le", TextEncoding::Detect,
       "\xFF\xFE"
       "a\0\xE9\0-\0\x2D\x4E\x3D\xD8\x00\xDE"sv,
       "a\xC3\xA9-\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {"utf-16 be", TextEncoding::Detect, "\xFE\xFF\0a\0\xE9"sv, "a\xC3\xA9"},
      {"utf-16 without a mark", TextEncoding::Utf16, "a\0b\0"sv, "ab"},
      {"utf-16le given, its mark dropped", TextEncoding::Utf16Le,
       "\xFF\xFE"
       "a\0\xE9\0"sv,
       "a\xC3\xA9"},
      {"utf-16le given, a mark of the other order kept", TextEncoding::Utf16Le,
       "\xFE\xFF"
       "a\0"sv,
       "\xEF\xBF\xBE"
       "a"},
      {"utf-16be given without a mark", TextEncoding::Utf16Be, "\0a\0\xE9"sv, "a\xC3\xA9"},
      {"utf-16be given, its mark dropped", TextEncoding::Utf16Be, "\xFE\xFF\0a"sv, "a"},
      // Where the two single-byte encodings differ, and where they agree.
      {"latin-1 given", TextEncoding::Latin1,
       "\x80\x9F\xE9"
       "a",
       "\xC2\x80\xC2\x9F\xC3\xA9"
       "a"},
      {"windows-1252 given, its letters at 0x80-0x9F", TextEncoding::Windows1252, "\x80\x9F\xE9",
       "\xE2\x82\xAC\xC5\xB8\xC3\xA9"},
  };
  for (const Case& c : cases) {
    // The largest size hands over the whole input in one read, so the uncut case is covered too.
    for (std::size_t chunk = 1; chunk <= c.bytes.size(); ++chunk) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(chunk));
      CTextDecoder::Failure failure;
      EXPECT_EQ(decodeInChunks(c.encoding, c.bytes, chunk, &failure), c.text);
      EXPECT_EQ(failure, CTextDecoder::Failure::None);
    }
  }
}

TEST(TextDecoder, InvalidInputEndsTheTextBeforeTheFault) {
  using namespace std::literals;
  using F = CTextDecoder::Failure;
  struct Case {
    TextEncoding encoding;
    std::string_view bytes;
    std::string_view text;
    F failure;
  };
  // E9 opens a three-byte sequence that z cannot continue, and strict UTF-8 refuses it where
  // Detect would read a Windows-1252 letter. The surrogate cases are a low half with no high one
  // before it (DC00), a high half followed by an ordinary letter (D83D, then b), and a high half
  // at the end of the input.
  const Case cases[] = {
      {TextEncoding::Utf8, "ab\xE9z", "ab", F::InvalidUtf8},
      {TextEncoding::Utf8, "ab\xE4\xB8", "ab", F::InvalidUtf8},  // cut at the end of the input
      {TextEncoding::Detect,
       "\xFF\xFE"
       "a\0b"sv,
       "a", F::OddUtf16},
      {TextEncoding::Detect,
       "\xFF\xFE"
       "a\0\x00\xDC"
       "b\0"sv,
       "a", F::LoneSurrogate},
      {TextEncoding::Detect,
       "\xFF\xFE"
       "a\0\x3D\xD8"
       "b\0"sv,
       "a", F::LoneSurrogate},
      {TextEncoding::Detect,
       "\xFF\xFE"
       "a\0\x3D\xD8"sv,
       "a", F::LoneSurrogate},
  };
  for (const Case& c : cases) {
    // Reads of three bytes end inside a two-byte UTF-16 unit every other time.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, c.bytes.size()}) {
      SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)) + ", reads of " + std::to_string(chunk));
      CTextDecoder::Failure failure;
      EXPECT_EQ(decodeInChunks(c.encoding, c.bytes, chunk, &failure), c.text);
      EXPECT_EQ(failure, c.failure);
    }
  }
}

TEST(TextDecoder, EncodingNamesAsUsersTypeThem) {
  const std::pair<std::string_view, TextEncoding> names[] = {
      {"UTF-8", TextEncoding::Utf8},
      {"utf8", TextEncoding::Utf8},
      {"utf-16", TextEncoding::Utf16},
      {"UTF16", TextEncoding::Utf16},
      {"utf-16le", TextEncoding::Utf16Le},
      {"UTF-16BE", TextEncoding::Utf16Be},
      {"latin1", TextEncoding::Latin1},
      {"Latin-1", TextEncoding::Latin1},
      {"ISO-8859-1", TextEncoding::Latin1},
      {"cp1252", TextEncoding::Windows1252},
      {"Windows-1252", TextEncoding::Windows1252},
  };
  for (const auto& [name, expected] : names) {
    SCOPED_TRACE(name);
    // No name stands for Detect, so a lookup that answers true without setting the encoding fails
    // the comparison.
    TextEncoding encoding = TextEncoding::Detect;
    EXPECT_TRUE(encodingFromName(name, encoding));
    EXPECT_EQ(encoding, expected);
  }
  // "latin" is the beginning of a known name and "iso-8859-15" has one as its beginning: a match
  // on prefixes would let them through.
  for (const std::string_view unknown : {"latin", "utf-32", "", "iso-8859-15"}) {
    TextEncoding encoding = TextEncoding::Detect;
    EXPECT_FALSE(encodingFromName(unknown, encoding)) << unknown;
  }
}
