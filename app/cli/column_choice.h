#pragma once

// How the command line names what the dialog's lists offer: columns by the
// text the column list shows or by position, node-set types by any letter
// case. Each raises CUsageError naming `option` when nothing matches.

#include <string>
#include <string_view>
#include <vector>

// The position in `columns` of the column `given` names: "#N" is the N-th
// column counting from 1; otherwise `given` trimmed and lower-cased, as the
// column list shows its names (the first of equal names). `tablePath` is the
// loaded table's, empty when none is loaded.
int chooseColumn(std::string_view given, const std::vector<std::string>& columns, std::string_view option,
                 std::string_view tablePath);
// Raises when the loaded table at `tablePath` has no columns to choose from.
void requireColumns(const std::vector<std::string>& columns, std::string_view option, std::string_view tablePath);

// The node-set choice `given` names, as the node-set lists show it; an empty
// given is "agent", the choice the dialog starts with.
std::string chooseNodeSetType(std::string_view given, std::string_view option);

// `text` cut at commas into at most `maxFields` fields; the last field keeps
// any further commas.
std::vector<std::string> splitFields(std::string_view text, std::size_t maxFields);
