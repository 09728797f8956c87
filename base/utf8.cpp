#include "base/utf8.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

bool isContinuation(unsigned char c) noexcept { return (c & 0xC0) == 0x80; }

constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The first byte from `from` on, before `end`, that is not ASCII, or `end`.
const unsigned char* skipAscii(const unsigned char* from, const unsigned char* end) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    for (; end - from >= 8; from += 8) {
      std::uint64_t word;
      std::memcpy(&word, from, 8);
      if (const std::uint64_t high = word & kHighBits) return from + std::countr_zero(high) / 8;
    }
  }
  while (from < end && *from < 0x80) ++from;
  return from;
}

// Checks the sequences that start before `limit` (the last may run on up to
// `end`) one by one. Answers where it stopped: on a sequence boundary at or
// past `limit`, or with `bad` set at the first byte that starts no valid
// sequence (`truncated`: one that `end` cuts).
const unsigned char* checkSequences(const unsigned char* from, const unsigned char* limit, const unsigned char* end,
                                    bool& bad, bool& truncated) noexcept {
  for (;;) {
    from = skipAscii(from, limit);
    if (from >= limit) return from;
    const int length = utf8SequenceLength(from, static_cast<std::size_t>(end - from));
    if (length <= 0) {
      bad = true;
      truncated = length == kUtf8Truncated;
      return from;
    }
    from += length;
  }
}

#if defined(__x86_64__)

// Tables are ASCII with a sprinkle of other characters, mostly accented
// letters (two bytes) and signs such as the euro (three): a vector of bytes
// that holds nothing else passes at once, however they fall in it (a loop
// from character to character mispredicts at nearly every one). Its bytes of
// 0x80 and above are then lead bytes (C2 to DF for two bytes, E0 to EF for
// three) and continuation bytes (80 to BF) exactly where the leads want them,
// the last lead's perhaps in the next vector; after E0 no byte below A0
// (overlong) and after ED none above 9F (a surrogate). Anything else, four
// bytes too, is checked sequence by sequence.
struct CVectorMasks {
  std::uint32_t high;           // 80 and above
  std::uint32_t continuations;  // 80 to BF
  std::uint32_t low;            // 80 to 9F
  std::uint32_t leads2;         // C2 to DF
  std::uint32_t leads3;         // E0 to EF
  std::uint32_t e0;
  std::uint32_t ed;
};

// `carry`: the continuations the vector before wants of this one (bit 0 its
// first byte); `back`: how many bytes before this vector their lead stands.
template <int kWidth>
bool onlyShortSequences(const CVectorMasks& m, std::uint64_t& carry, int& back) noexcept {
  constexpr std::uint64_t kAll = (std::uint64_t{1} << kWidth) - 1;
  if ((m.continuations | m.leads2 | m.leads3) != m.high) return false;
  const std::uint64_t wanted = (std::uint64_t{m.leads2} << 1) | (std::uint64_t{m.leads3} << 1) |
                               (std::uint64_t{m.leads3} << 2) | carry;
  if (m.continuations != (wanted & kAll)) return false;
  // The byte after an E0 or ED at the very end is the next vector's.
  if ((((m.e0 | m.ed) >> (kWidth - 1)) & 1) != 0) return false;
  if (((std::uint64_t{m.e0} << 1) & m.low) != 0 || ((std::uint64_t{m.ed} << 1) & m.continuations & ~m.low) != 0) {
    return false;
  }
  carry = wanted >> kWidth;
  if (carry != 0) back = kWidth - (31 - std::countl_zero(m.leads2 | m.leads3));
  return true;
}

// Vector by vector while whole vectors remain, sequence by sequence in a
// vector with anything else. Answers where the checked part ends, on a
// sequence boundary, or with `bad` set where a byte starts no valid
// sequence. (Signed, the bytes from 0x80 on are the lowest: "below C0" is 80
// to BF.)
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint32_t below(__m256i bytes, unsigned char limit) noexcept {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(limit)), bytes)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline std::uint32_t equal(__m256i bytes, unsigned char value) noexcept {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_set1_epi8(static_cast<char>(value)), bytes)));
}

[[gnu::always_inline]] inline std::uint32_t below(__m128i bytes, unsigned char limit) noexcept {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(limit)), bytes)));
}

[[gnu::always_inline]] inline std::uint32_t equal(__m128i bytes, unsigned char value) noexcept {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_set1_epi8(static_cast<char>(value)), bytes)));
}

[[gnu::target("avx2")]] const unsigned char* checkAvx2(const unsigned char* from, const unsigned char* end, bool& bad,
                                                        bool& truncated) noexcept {
  std::uint64_t carry = 0;
  int back = 0;
  while (end - from >= 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
    if ((high | carry) == 0) {
      from += 32;
      continue;
    }
    const CVectorMasks masks{high,
                             below(bytes, 0xC0),
                             below(bytes, 0xA0),
                             below(bytes, 0xE0) & ~below(bytes, 0xC2),
                             below(bytes, 0xF0) & ~below(bytes, 0xE0),
                             equal(bytes, 0xE0),
                             equal(bytes, 0xED)};
    if (onlyShortSequences<32>(masks, carry, back)) {
      from += 32;
      continue;
    }
    from = checkSequences(from - (carry != 0 ? back : 0), from + 32, end, bad, truncated);
    if (bad) return from;
    carry = 0;
  }
  return from - (carry != 0 ? back : 0);
}

const unsigned char* checkSse2(const unsigned char* from, const unsigned char* end, bool& bad,
                               bool& truncated) noexcept {
  std::uint64_t carry = 0;
  int back = 0;
  while (end - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
    if ((high | carry) == 0) {
      from += 16;
      continue;
    }
    const CVectorMasks masks{high,
                             below(bytes, 0xC0),
                             below(bytes, 0xA0),
                             below(bytes, 0xE0) & ~below(bytes, 0xC2),
                             below(bytes, 0xF0) & ~below(bytes, 0xE0),
                             equal(bytes, 0xE0),
                             equal(bytes, 0xED)};
    if (onlyShortSequences<16>(masks, carry, back)) {
      from += 16;
      continue;
    }
    from = checkSequences(from - (carry != 0 ? back : 0), from + 16, end, bad, truncated);
    if (bad) return from;
    carry = 0;
  }
  return from - (carry != 0 ? back : 0);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

#endif

}  // namespace

std::size_t validUtf8Length(std::string_view text, bool* truncated) noexcept {
  const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = begin + text.size();
  bool bad = false;
  bool cut = false;
  const unsigned char* at = begin;
#if defined(__x86_64__)
  at = kHasAvx2 ? checkAvx2(at, end, bad, cut) : checkSse2(at, end, bad, cut);
#endif
  if (!bad) at = checkSequences(at, end, end, bad, cut);
  if (truncated != nullptr) *truncated = bad && cut;
  return static_cast<std::size_t>((bad ? at : end) - begin);
}

char32_t windows1252CodePoint(unsigned char byte) noexcept {
  return byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : byte;
}

void appendStrayBytesAsUtf8(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t valid = validUtf8Length(text);
    out.append(text.data(), valid);
    if (valid == text.size()) break;
    appendUtf8(out, windows1252CodePoint(static_cast<unsigned char>(text[valid])));
    text.remove_prefix(valid + 1);
  }
}

int utf8SequenceLength(const unsigned char* bytes, std::size_t available) noexcept {
  if (available == 0) return kUtf8Truncated;
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return 1;
  int length;
  // The second byte's range rules out overlong forms, surrogates and code
  // points above U+10FFFF at once.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= available) return kUtf8Truncated;
    const unsigned char c = bytes[i];
    if (i == 1 ? (c < low || c > high) : !isContinuation(c)) return 0;
  }
  return length;
}

char32_t utf8CodePoint(const unsigned char* bytes, int length) noexcept {
  switch (length) {
    case 1: return bytes[0];
    case 2: return (char32_t{bytes[0] & 0x1Fu} << 6) | (bytes[1] & 0x3Fu);
    case 3: return (char32_t{bytes[0] & 0x0Fu} << 12) | (char32_t{bytes[1] & 0x3Fu} << 6) | (bytes[2] & 0x3Fu);
    default:
      return (char32_t{bytes[0] & 0x07u} << 18) | (char32_t{bytes[1] & 0x3Fu} << 12) |
             (char32_t{bytes[2] & 0x3Fu} << 6) | (bytes[3] & 0x3Fu);
  }
}

int encodeUtf8(char32_t codePoint, char* out) noexcept {
  const auto put = [&](int at, std::uint32_t value) { out[at] = static_cast<char>(static_cast<unsigned char>(value)); };
  if (codePoint < 0x80) {
    put(0, codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    put(0, 0xC0 | (codePoint >> 6));
    put(1, 0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    put(0, 0xE0 | (codePoint >> 12));
    put(1, 0x80 | ((codePoint >> 6) & 0x3F));
    put(2, 0x80 | (codePoint & 0x3F));
    return 3;
  }
  put(0, 0xF0 | (codePoint >> 18));
  put(1, 0x80 | ((codePoint >> 12) & 0x3F));
  put(2, 0x80 | ((codePoint >> 6) & 0x3F));
  put(3, 0x80 | (codePoint & 0x3F));
  return 4;
}

void appendUtf8(std::string& out, char32_t codePoint) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(encodeUtf8(codePoint, bytes)));
}
