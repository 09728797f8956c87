#include "app/list_texts.h"

CListTexts::CListTexts(std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) push_back(text);
}

CListTexts::CListTexts(const std::vector<std::string>& texts) {
  std::size_t bytes = 0;
  for (const std::string& text : texts) bytes += text.size();
  reserve(texts.size(), bytes);
  for (const std::string& text : texts) push_back(text);
}

void CListTexts::reserve(std::size_t count, std::size_t bytes) {
  ends_.reserve(count);
  bytes_.reserve(bytes);
  adviseLargeArray(bytes_.data(), bytes_.capacity());
}

void CListTexts::insert(std::size_t index, std::string_view text) {
  const std::size_t at = index == 0 ? 0 : ends_[index - 1];
  bytes_.insert(at, text);
  ends_.insert(ends_.begin() + static_cast<std::ptrdiff_t>(index), at);
  for (std::size_t i = index; i < ends_.size(); ++i) ends_[i] += text.size();
}

void CListTexts::clear() noexcept {
  bytes_.clear();
  ends_.clear();
}

CListTexts CListTexts::reordered(const std::vector<std::size_t>& order) const {
  CListTexts result;
  result.reserve(order.size(), bytes_.size());
  for (const std::size_t index : order) result.push_back((*this)[index]);
  return result;
}

std::vector<std::string> CListTexts::strings() const { return {begin(), end()}; }
