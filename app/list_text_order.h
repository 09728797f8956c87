#pragma once

// The order in which sorted lists keep their entries, the same in the window
// and in the headless front end: texts compare with the letters A to Z folded
// to lower case, and texts equal that way by their bytes, so the order is
// total and independent of the user's language settings ("Bob" before "bob",
// both before "carol"). Bytes compare as unsigned values; a prefix comes first.

#include <string_view>

#include "app/list_texts.h"
#include "base/large_array.h"
#include "base/worker_pool.h"

bool listTextLess(std::string_view a, std::string_view b) noexcept;

// Where a sorted list puts `text`: after every entry not after it, so equal
// texts stay in the order they were added. `entries` is in list text order.
std::size_t sortedInsertIndex(const CListTexts& entries, std::string_view text) noexcept;

// The places of `texts` in list text order, equal texts in their given
// order (the order a sorted list reaches by adding them one by one): place i
// holds the index of the text that stands there. A long list is sorted on
// `pool`'s threads.
CLargeArray<std::size_t> listOrder(const CListTexts& texts, CWorkerPool& pool = CWorkerPool::callerOnly());

// Puts `texts` in list text order, as listOrder says.
void sortForList(CListTexts& texts, CWorkerPool& pool = CWorkerPool::callerOnly());
