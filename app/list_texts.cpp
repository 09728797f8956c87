/*
 * Keeps a list of texts as one block of bytes laid end to end, with an array giving the offset
 * where each text ends; a text starts where the one before it ends. Growth, insertion and
 * reordering must keep the bytes, the used count and the end offsets in step.
 */
#include "app/list_texts.h"

#include <algorithm>
#include <cstring>

#include "base/worker_pool.h"

CListTexts::CListTexts(std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) push_back(text);
}

CListTexts::CListTexts(const std::vector<std::string>& texts) {
  std::size_t bytes = 0;
  for (const std::string& text : texts) bytes += text.size();
  reserve(texts.size(), bytes);
  for (const std::string& text : texts) push_back(text);
}

CListTexts::CListTexts(const CListTexts& other) : bytes_(other.used_), used_(other.used_), ends_(other.ends_) {
  if (used_ > 0) std::memcpy(bytes_.get(), other.bytes_.get(), used_);
}

CListTexts& CListTexts::operator=(const CListTexts& other) {
  // Copies into a temporary first, then moves it in, so the old contents stay until the copy has
  // been made.
  if (this != &other) *this = CListTexts(other);
  return *this;
}

void CListTexts::reserve(std::size_t count, std::size_t bytes) {
  ends_.reserve(count);
  if (bytes > bytes_.size()) makeRoom(bytes - used_);
}

void CListTexts::makeRoom(std::size_t more) {
  // At least doubles the block, so repeated appends copy each byte only a few times on average.
  CLargeBlock larger(std::max(used_ + more, 2 * bytes_.size()));
  if (used_ > 0) std::memcpy(larger.get(), bytes_.get(), used_);
  bytes_ = std::move(larger);
}

void CListTexts::insert(std::size_t index, std::string_view text) {
  const std::size_t at = index == 0 ? 0 : ends_[index - 1];
  if (text.size() > bytes_.size() - used_) makeRoom(text.size());
  // The new entry starts out empty at `at`; the loop below then shifts it and every later end.
  // Inserting "xyz" at 1 into ends {2, 4} gives {2, 2, 4}, then {2, 5, 7}.
  ends_.insert(ends_.begin() + static_cast<std::ptrdiff_t>(index), at);
  if (text.empty()) return;
  std::memmove(bytes_.get() + at + text.size(), bytes_.get() + at, used_ - at);
  std::memcpy(bytes_.get() + at, text.data(), text.size());
  used_ += text.size();
  for (std::size_t i = index; i < ends_.size(); ++i) ends_[i] += text.size();
}

void CListTexts::clear() noexcept {
  used_ = 0;
  ends_.clear();
}

CListTexts CListTexts::reordered(const CLargeArray<std::size_t>& order, CWorkerPool& pool) const {
  // A million texts picked in another order are each a cache miss or two
  // away: the lengths, then the bytes, are fetched on the pool's threads.
  constexpr std::size_t kTextsPerThread = 16384;
  CListTexts result;
  result.ends_.resize(order.size());
  pool.forRanges(order.size(), kTextsPerThread, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) result.ends_[i] = (*this)[order[i]].size();
  });
  std::size_t used = 0;
  // Turns lengths into end offsets: 2, 0, 3 become 2, 2, 5. This pass must finish before the bytes
  // are copied, since it gives each thread its own separate stretch to write.
  for (std::size_t& end : result.ends_) end = used += end;
  result.bytes_ = CLargeBlock(used);
  result.used_ = used;
  pool.forRanges(order.size(), kTextsPerThread, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const std::string_view text = (*this)[order[i]];
      if (!text.empty()) std::memcpy(result.bytes_.get() + result.ends_[i] - text.size(), text.data(), text.size());
    }
  });
  return result;
}

std::vector<std::string> CListTexts::strings() const { return {begin(), end()}; }
