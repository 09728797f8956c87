#pragma once

#include <cstdint>

#include "model/attribute.h"

// The attribute lists of edges, kept apart from the edges: no edge the
// system makes has attributes, so an edge holds a four-byte handle (0: none)
// instead of a pointer, and a graph's entry of weight, handle and column
// takes 12 bytes rather than 16. Handles are the edges' own, one per list:
// an edge's copy gets a copy of the list, its destruction frees the list.
// Safe to use from several threads; a list's address stays while it lives.
namespace edge_attribute_lists {

// A handle to a new empty list.
std::uint32_t add();
// A handle to a new copy of the list of `handle`.
std::uint32_t copy(std::uint32_t handle);
void release(std::uint32_t handle) noexcept;
CAttributeList& at(std::uint32_t handle) noexcept;

}  // namespace edge_attribute_lists
