#pragma once

// The node classes a user can pick for a node set made from a table, in the
// order the dialog adds them to its node-set boxes (which sort them). Node
// sets of other types come only from network files.

#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 8> kNodeSetChoices{
    "agent", "knowledge", "resource", "task", "organization", "location", "event", "role",
};
