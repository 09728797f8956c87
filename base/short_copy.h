#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

// Copies `text` to `out`, which has room for it, and answers the end of the
// copy. For writers that put millions of short pieces (ids, numbers, fixed
// words) into a buffer: up to sixteen bytes go as two overlapping word
// copies, without the call the library would make for each.
inline char* copyShortText(char* out, std::string_view text) noexcept {
  const std::size_t n = text.size();
  const char* in = text.data();
  if (n >= 8 && n <= 16) {
    std::uint64_t head;
    std::uint64_t tail;
    std::memcpy(&head, in, 8);
    std::memcpy(&tail, in + n - 8, 8);
    std::memcpy(out, &head, 8);
    std::memcpy(out + n - 8, &tail, 8);
  } else if (n >= 4 && n < 8) {
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, in, 4);
    std::memcpy(&tail, in + n - 4, 4);
    std::memcpy(out, &head, 4);
    std::memcpy(out + n - 4, &tail, 4);
  } else if (n > 16) {
    std::memcpy(out, in, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
  }
  return out + n;
}
