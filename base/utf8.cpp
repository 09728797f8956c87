#include "base/utf8.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

bool isContinuation(unsigned char c) noexcept { return (c & 0xC0) == 0x80; }

constexpr std::array<char16_t, 32> kWindows1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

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
  const std::uint64_t wanted =
      (std::uint64_t{m.leads2} << 1) | (std::uint64_t{m.leads3} << 1) | (std::uint64_t{m.leads3} << 2) | carry;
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
// The masks of the bytes below `limit` (signed) and equal to `value`.
[[gnu::always_inline]] inline std::uint32_t below(__m128i bytes, __m128i limit) noexcept {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(limit, bytes)));
}

[[gnu::always_inline]] inline std::uint32_t equal(__m128i bytes, __m128i value) noexcept {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(value, bytes)));
}

// With AVX2 every character is looked at by tables: each byte, with the one
// before it, is classed by three lookups of four bits each (the earlier
// byte's halves, the later byte's high half), whose common bits name what is
// wrong with the pair: a lead without its continuation, a continuation
// without its lead, an overlong form, a surrogate, a code point above
// 10FFFF, two continuations in a row. Two continuations in a row are right
// exactly where a lead two or three bytes back wants a third or fourth byte,
// which flips that bit. No branch depends on the text, so a table of many
// accented names costs as little as one of ASCII.
enum : std::uint8_t {
  kLeadAlone = 1 << 0,                                            // a lead, then no continuation
  kContinuationAlone = 1 << 1,                                    // ASCII, then a continuation
  kOverlong3 = 1 << 2,                                            // E0, then 80 to 9F
  kAbove = 1 << 3,                                                // F4 then 90 to BF, F5 to FF then 90 to BF
  kSurrogate = 1 << 4,                                            // ED, then A0 to BF
  kOverlong2 = 1 << 5,                                            // C0 or C1, then a continuation
  kOverlong4OrAbove = 1 << 6,                                     // F0 then 80 to 8F, F5 to FF then 80 to 8F
  kTwoContinuations = 1 << 7,                                     // a continuation, then another
  kAnyLow = kLeadAlone | kContinuationAlone | kTwoContinuations,  // whatever the low half
};

[[gnu::target("avx2")]] inline __m256i table16(std::array<std::uint8_t, 16> entries) noexcept {
  __m128i half;
  std::memcpy(&half, entries.data(), sizeof half);
  return _mm256_broadcastsi128_si256(half);
}

// The faults of the 32 bytes at `at`, which has three bytes before it.
[[gnu::target("avx2")]] inline __m256i faultsAt(const unsigned char* at, __m256i firstHigh, __m256i firstLow,
                                                __m256i secondHigh) noexcept {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i before1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
  const __m256i before2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 2));
  const __m256i before3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 3));
  const __m256i pair = _mm256_and_si256(
      _mm256_and_si256(_mm256_shuffle_epi8(firstHigh, _mm256_and_si256(_mm256_srli_epi16(before1, 4), nibble)),
                       _mm256_shuffle_epi8(firstLow, _mm256_and_si256(before1, nibble))),
      _mm256_shuffle_epi8(secondHigh, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)));
  // A third byte (a lead of E0 or above two back) or a fourth (F0 or above three back).
  const __m256i third = _mm256_subs_epu8(before2, _mm256_set1_epi8(static_cast<char>(0xDF)));
  const __m256i fourth = _mm256_subs_epu8(before3, _mm256_set1_epi8(static_cast<char>(0xEF)));
  const __m256i wanted = _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_or_si256(third, fourth), _mm256_setzero_si256()),
                                          _mm256_set1_epi8(static_cast<char>(kTwoContinuations)));
  return _mm256_xor_si256(pair, wanted);
}

// Where the sequence that `at` may cut begins: `at` itself unless one of the
// three bytes before it is a lead whose sequence runs on past it.
const unsigned char* sequenceStart(const unsigned char* begin, const unsigned char* at) noexcept {
  for (int back = 1; back <= 3 && at - back >= begin; ++back) {
    const unsigned char c = at[-back];
    if (c < 0x80) break;
    if (c >= 0xC0) {
      const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      return length > back ? at - back : at;
    }
  }
  return at;
}

// Answers where the checked part ends, on a sequence boundary, or with `bad`
// set where a byte starts no valid sequence.
[[gnu::target("avx2")]] const unsigned char* checkAvx2(const unsigned char* from, const unsigned char* end, bool& bad,
                                                       bool& truncated) noexcept {
  constexpr std::uint8_t kAscii = kContinuationAlone;
  constexpr std::uint8_t kCont = kTwoContinuations;
  const __m256i firstHigh = table16({kAscii, kAscii, kAscii, kAscii, kAscii, kAscii, kAscii, kAscii,  // 0 to 7
                                     kCont, kCont, kCont, kCont,                                      // 8 to B
                                     kLeadAlone | kOverlong2,                                         // C
                                     kLeadAlone,                                                      // D
                                     kLeadAlone | kOverlong3 | kSurrogate,                            // E
                                     kLeadAlone | kAbove | kOverlong4OrAbove});                       // F
  constexpr std::uint8_t kHigh = kAnyLow | kAbove | kOverlong4OrAbove;
  const __m256i firstLow = table16({kAnyLow | kOverlong3 | kOverlong2 | kOverlong4OrAbove,   // C0 E0 F0
                                    kAnyLow | kOverlong2,                                    // C1
                                    kAnyLow, kAnyLow,                                        // F2 F3
                                    kAnyLow | kAbove,                                        // F4
                                    kHigh, kHigh, kHigh, kHigh, kHigh, kHigh, kHigh, kHigh,  // F5 to FC
                                    kHigh | kSurrogate,                                      // ED
                                    kHigh, kHigh});
  constexpr std::uint8_t kCont8 = kContinuationAlone | kOverlong2 | kTwoContinuations;
  const __m256i secondHigh = table16({kLeadAlone, kLeadAlone, kLeadAlone, kLeadAlone, kLeadAlone, kLeadAlone,
                                      kLeadAlone, kLeadAlone,                                      // 0 to 7
                                      kCont8 | kOverlong3 | kOverlong4OrAbove,                     // 80 to 8F
                                      kCont8 | kOverlong3 | kAbove,                                // 90 to 9F
                                      kCont8 | kSurrogate | kAbove, kCont8 | kSurrogate | kAbove,  // A0 to BF
                                      kLeadAlone, kLeadAlone, kLeadAlone, kLeadAlone});            // C0 to FF
  const unsigned char* const begin = from;
  // The first bytes have fewer than three before them.
  if (end - from < 35) return from;
  from = checkSequences(from, from + 3, end, bad, truncated);
  if (bad) return from;
  while (end - from >= 64) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
    // Most of most tables is ASCII: 64 bytes of it, with nothing cut before, pass at once.
    if (_mm256_movemask_epi8(_mm256_or_si256(first, second)) == 0 && sequenceStart(begin, from) == from) {
      from += 64;
      continue;
    }
    const __m256i faults = _mm256_or_si256(faultsAt(from, firstHigh, firstLow, secondHigh),
                                           faultsAt(from + 32, firstHigh, firstLow, secondHigh));
    if (_mm256_testz_si256(faults, faults) == 0) {
      // Found one: where exactly, by the sequences.
      from = checkSequences(sequenceStart(begin, from), from + 64, end, bad, truncated);
      if (bad) return from;
      continue;
    }
    from += 64;
  }
  return sequenceStart(begin, from);
}

const unsigned char* checkSse2(const unsigned char* from, const unsigned char* end, bool& bad,
                               bool& truncated) noexcept {
  const auto all = [](unsigned char byte) { return static_cast<char>(byte); };
  const __m128i a0 = _mm_set1_epi8(all(0xA0));
  const __m128i c0 = _mm_set1_epi8(all(0xC0));
  const __m128i c2 = _mm_set1_epi8(all(0xC2));
  const __m128i e0 = _mm_set1_epi8(all(0xE0));
  const __m128i ed = _mm_set1_epi8(all(0xED));
  const __m128i f0 = _mm_set1_epi8(all(0xF0));
  std::uint64_t carry = 0;
  int back = 0;
  while (end - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
    if ((high | carry) == 0) {
      from += 16;
      continue;
    }
    const std::uint32_t belowE0 = below(bytes, e0);
    const CVectorMasks masks{high,
                             below(bytes, c0),
                             below(bytes, a0),
                             belowE0 & ~below(bytes, c2),
                             below(bytes, f0) & ~belowE0,
                             equal(bytes, e0),
                             equal(bytes, ed)};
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

// Asked when the program starts, perhaps before the runtime has looked at
// the processor itself: so it is asked to look first.
const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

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
