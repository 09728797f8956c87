#pragma once

#include <string>
#include <string_view>

// Names a node set. The type (the node class, such as "agent") is the set's
// identity and compares without letter case (A to Z only); the name is a
// second label that never tells sets apart.
class CNodeSetKey {
public:
  CNodeSetKey() = default;
  explicit CNodeSetKey(std::string typed) : type(std::move(typed)) {}
  CNodeSetKey(std::string typed, std::string named) : type(std::move(typed)), name(std::move(named)) {}

  // type, or type + " : " + name when there is a name.
  std::string keyText() const;

  std::string type;
  std::string name;
};

// Case-insensitive equality of the types.
bool typeEquals(const CNodeSetKey& a, const CNodeSetKey& b) noexcept;
bool typeEquals(std::string_view a, std::string_view b) noexcept;
// Whether a's type comes before b's, compared lower-cased byte by byte.
bool typeLess(std::string_view a, std::string_view b) noexcept;
