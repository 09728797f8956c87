/*
 * Turns key declarations into CKey entries, indexed by their ids, and reads the plain values that
 * keys carry. readKey settles a role for each domain from name and type, and finishDefault adds
 * the default to the key declared last, so it relies on readKey having set currentKey_. Numbers
 * and booleans are read strictly: text that does not fit as a whole gives nullopt.
 */
#include "xml/graphml_keys.h"

#include <charconv>
#include <system_error>

#include "base/text.h"
#include "xml/graphml_extras.h"
#include "xml/graphml_format.h"
#include "xml/graphml_reader_impl.h"

namespace graphml_read {

bool numericType(std::string_view type) noexcept {
  return type == "int" || type == "long" || type == "float" || type == "double";
}

std::optional<double> numberOf(std::string_view text) noexcept {
  const std::string_view trimmedText = trimmedView(text, " \t\r\n");
  double value = 0;
  const auto [end, error] = std::from_chars(trimmedText.data(), trimmedText.data() + trimmedText.size(), value);
  // from_chars stops at the first character it cannot use, so the end is compared as well: "12px"
  // is refused rather than read as 12. A number too large for a double, such as 1e999, is refused
  // by the error code.
  if (error != std::errc() || end != trimmedText.data() + trimmedText.size() || trimmedText.empty()) {
    return std::nullopt;
  }
  return value;
}

std::optional<bool> booleanOf(std::string_view text) noexcept {
  const std::string_view word = trimmedView(text, " \t\r\n");
  if (word == "true" || word == "1") return true;
  if (word == "false" || word == "0") return false;
  return std::nullopt;
}

void CGraphmlReader::readKey(const XML_Char** attributes) {
  const char* id = attribute(attributes, "id");
  if (id == nullptr) throw invalid("a key without an id");
  if (keyIndex_.find(std::string_view(id)) != keyIndex_.end()) {
    throw invalid("the key " + std::string(id) + " is declared twice");
  }
  CKey key;
  const char* attrName = attribute(attributes, "attr.name");
  const char* domain = attribute(attributes, "for");
  const char* type = attribute(attributes, "attr.type");
  // A key that names no domain applies to all of them, and one without a type holds strings.
  const std::string_view forWhat = domain == nullptr ? "all" : domain;
  const std::string_view typeName = type == nullptr ? "string" : type;
  key.numeric = numericType(typeName);
  const char* yfiles = attribute(attributes, "yfiles.type");
  // A key with a yfiles.type but no attr.name is ignored in each domain it applies to, save that
  // "nodegraphics" gets its own role for nodes.
  const bool ignored = attrName == nullptr && yfiles != nullptr;
  // The id serves as name where attr.name is absent. Roles are matched after our prefix is
  // resolved, so "tabulink.weight" of type double is a weight key.
  key.name = graphmlKeyName(attrName != nullptr ? attrName : id);
  const bool all = forWhat == "all";
  if (all || forWhat == "node") {
    key.nodeRole = yfiles != nullptr && std::string_view(yfiles) == "nodegraphics" ? Role::kNodeGraphics
                   : ignored                                                       ? Role::kIgnored
                                                                                   : nodeRoleOf(key, typeName);
  }
  if (all || forWhat == "edge") key.edgeRole = ignored ? Role::kIgnored : edgeRoleOf(key, typeName);
  if (all || forWhat == "graph") {
    key.graphRole = ignored                             ? Role::kIgnored
                    : key.name == kGraphmlTimePeriodKey ? Role::kTimePeriod
                                                        : Role::kGraphProperty;
  }
  // Taken before the push, this is the position of the new key. seenAt_ grows along with keys_ so
  // that one position serves both.
  currentKey_ = keys_.size();
  keyIndex_.emplace(id, keys_.size());
  keys_.push_back(std::move(key));
  seenAt_.push_back(0);
}

// A repeated default replaces the text, but the key enters the lists of defaults only the first
// time, so it is not listed twice.
void CGraphmlReader::finishDefault() {
  collecting_ = false;
  CKey& key = keys_[currentKey_];
  const bool first = !key.defaultValue;
  key.defaultValue = text_;
  if (!first) return;
  if (key.nodeRole != Role::kNone) nodeDefaults_.push_back(currentKey_);
  if (key.edgeRole != Role::kNone) edgeDefaults_.push_back(currentKey_);
}

// The fixed roles need a string key: a "name" of type int is an ordinary property.
Role CGraphmlReader::nodeRoleOf(CKey& key, std::string_view type) {
  if (type != "string") return Role::kNodeProperty;
  if (key.name == kGraphmlTypeKey) return ranked(key, Role::kType);
  if (key.name == kGraphmlNameKey) return ranked(key, Role::kName);
  if (key.name == kGraphmlTitleKey) return ranked(key, Role::kTitle);
  return Role::kNodeProperty;
}

Role CGraphmlReader::edgeRoleOf(CKey& key, std::string_view type) {
  if (key.numeric && key.name == kGraphmlWeightKey) return ranked(key, Role::kWeight);
  if (type == "string" && key.name == kGraphmlGraphKey) return ranked(key, Role::kGraph);
  if (type == "boolean" && key.name == kGraphmlDirectedKey) return ranked(key, Role::kDirected);
  return Role::kEdgeAttribute;
}

// Counts per role: the first key declared gets rank 0, the next 1. The fixed names of nodes and
// edges do not overlap, so a key for all domains is ranked at most once and its single rank
// suffices.
Role CGraphmlReader::ranked(CKey& key, Role role) {
  key.rank = roleKeys_[static_cast<std::size_t>(role)]++;
  return role;
}

}  // namespace graphml_read
