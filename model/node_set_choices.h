#pragma once

#include <array>
#include <string_view>

// The node classes a table can give its nodes: the choices of the dialog's
// node-set boxes, in this order.
inline constexpr std::array<std::string_view, 8> kNodeSetChoices = {
    "agent", "knowledge", "resource", "task", "organization", "location", "event", "role",
};
