#pragma once

// What the GraphML reader makes of a <key>: the role it plays for each
// domain (node, edge, graph) by its name and type, and the value an element
// gives for a fixed role.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace graphml_read {

// What a key means to the reader, per domain it applies to.
enum class Role : std::uint8_t {
  kNone,  // not for this domain
  kIgnored,
  kType,
  kName,
  kTitle,
  kNodeProperty,
  kNodeGraphics,  // yEd's drawing of a node, which holds its label
  kWeight,
  kGraph,
  kDirected,
  kEdgeAttribute,
  kTimePeriod,
  kGraphProperty,
};

struct CKey {
  std::string name;
  bool numeric = false;
  Role nodeRole = Role::kNone;
  Role edgeRole = Role::kNone;
  Role graphRole = Role::kNone;
  // Among the keys of its fixed role (type, name, weight, ...), 0 for the
  // first declared: where an element carries several, that one's is the value.
  std::uint32_t rank = 0;
  std::optional<std::string> defaultValue;
};

// The value an element gave for a fixed role, and the key it came by.
struct CRoleData {
  const CKey* key = nullptr;
  std::string text;

  bool held() const noexcept { return key != nullptr; }
  void clear() noexcept { key = nullptr; }
};

// Whether values of a key of `type` are numbers.
bool numericType(std::string_view type) noexcept;
// `text`, trimmed, as a number; nullopt when it is not one throughout.
std::optional<double> numberOf(std::string_view text) noexcept;
// "true"/"1" and "false"/"0", trimmed; nullopt for anything else.
std::optional<bool> booleanOf(std::string_view text) noexcept;

}  // namespace graphml_read
