#include "model/network_index.h"

#include "base/text.h"

namespace {

// The two types lower-cased, each after its length, so that no two pairs
// give one key.
std::string pairKey(std::string_view source, std::string_view target) {
  std::string key = std::to_string(source.size()) + ':' + toLower(source);
  key += std::to_string(target.size()) + ':';
  key += toLower(target);
  return key;
}

std::size_t lookUp(const std::unordered_map<std::string, std::size_t>& map, const std::string& key) {
  const auto found = map.find(key);
  return found == map.end() ? CNetworkIndex::kNone : found->second;
}

}  // namespace

std::size_t CNetworkIndex::findSet(std::string_view type) const { return lookUp(sets_, toLower(type)); }

std::size_t CNetworkIndex::findGraph(std::string_view source, std::string_view target, std::string_view id) const {
  std::string key = pairKey(source, target);
  if (id.empty()) return lookUp(pairs_, key);
  key += id;
  return lookUp(graphs_, key);
}

void CNetworkIndex::addSet(std::string_view type) { sets_.try_emplace(toLower(type), coveredSets_++); }

void CNetworkIndex::addGraph(std::string_view source, std::string_view target, std::string_view id) {
  std::string key = pairKey(source, target);
  pairs_.try_emplace(key, coveredGraphs_);
  key += id;
  graphs_.try_emplace(std::move(key), coveredGraphs_);
  ++coveredGraphs_;
}

void CNetworkIndex::clear() noexcept {
  sets_.clear();
  pairs_.clear();
  graphs_.clear();
  coveredSets_ = 0;
  coveredGraphs_ = 0;
}
