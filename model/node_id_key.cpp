/*
 * Makes the keys that keyOf cannot pack inline: hashes for long or NUL-holding ids, and shifted
 * words on big-endian machines.
 */
#include "model/node_id_key.h"

#include <functional>

std::uint64_t node_id_key::hashedKey(std::string_view id) noexcept {
  return (std::hash<std::string_view>{}(id) | CNodeIdKey::kHashMark) & ~std::uint64_t{0xFF};
}

std::uint64_t node_id_key::shortKeyBigEndian(std::string_view id) noexcept {
  std::uint64_t word = 0;
  // The first byte lands lowest, as in packShort: "ab" gives 0x6261. A ninth byte would shift past
  // the word.
  for (std::size_t i = 0; i < id.size(); ++i) word |= std::uint64_t{static_cast<unsigned char>(id[i])} << (8 * i);
  return word;
}
