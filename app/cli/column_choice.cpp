/*
 * Turns command-line values into a column position, a node-set type or a list of fields. The two
 * choosers trim with the character set of CTable, match without regard to letter case and throw
 * CUsageError with the option's name in front. A column is looked up only after requireColumns has
 * found the list non-empty.
 */
#include "app/cli/column_choice.h"

#include <algorithm>
#include <charconv>

#include "app/cli/usage_error.h"
#include "base/message_excerpt.h"
#include "base/text.h"
#include "model/node_set_choices.h"
#include "table/table.h"

void requireColumns(const std::vector<std::string>& columns, std::string_view option, std::string_view tablePath) {
  if (!columns.empty()) return;
  const std::string prefix = option.empty() ? std::string() : std::string(option) + ": ";
  if (tablePath.empty()) throw CUsageError(prefix + "no table with columns is loaded; give --table FILE before it");
  // An empty file, or one of a byte-order mark alone, loads without a column.
  throw CUsageError(prefix + "the table " + std::string(tablePath) + " has no columns");
}

int chooseColumn(std::string_view given, const std::vector<std::string>& columns, std::string_view option,
                 std::string_view tablePath) {
  const std::string prefix = std::string(option) + ": ";
  requireColumns(columns, option, tablePath);
  // Only the given text is normalized; the search below compares exactly, so it relies on
  // `columns` being trimmed and lower-cased already.
  const std::string wanted = toLower(trimmedView(given, CTable::kTrimSet));
  if (wanted.size() > 1 && wanted[0] == '#') {
    int number = 0;
    // With three columns, "#2" returns 1 and "#9" is refused. In "#2x" parsing stops before the x,
    // so the whole text is looked up as a name instead.
    const auto [end, failed] = std::from_chars(wanted.data() + 1, wanted.data() + wanted.size(), number);
    // A number too large for an int names no column either.
    if ((failed == std::errc() || failed == std::errc::result_out_of_range) && end == wanted.data() + wanted.size()) {
      if (failed != std::errc() || number < 1 || static_cast<std::size_t>(number) > columns.size()) {
        throw CUsageError(prefix + "there is no column " + wanted + "; the table has " +
                          intToText(static_cast<std::int64_t>(columns.size())) + " columns");
      }
      return number - 1;
    }
  }
  const auto found = std::find(columns.begin(), columns.end(), wanted);
  if (found == columns.end()) {
    throw CUsageError(prefix + "unknown column \"" + wanted + "\"; the columns are " + messageList(columns));
  }
  return static_cast<int>(found - columns.begin());
}

std::string chooseNodeSetType(std::string_view given, std::string_view option) {
  const std::string_view wanted = trimmedView(given, CTable::kTrimSet);
  // The first entry doubles as the default, so reordering kNodeSetChoices changes what a blank
  // value means.
  if (wanted.empty()) return std::string(kNodeSetChoices[0]);
  for (const std::string_view choice : kNodeSetChoices) {
    if (equalsNoCase(choice, wanted)) return std::string(choice);
  }
  std::vector<std::string> choices(kNodeSetChoices.begin(), kNodeSetChoices.end());
  throw CUsageError(std::string(option) + ": unknown node-set type \"" + std::string(wanted) + "\"; the types are " +
                    messageList(choices));
}

std::vector<std::string> splitFields(std::string_view text, std::size_t maxFields) {
  std::vector<std::string> fields;
  // One slot is kept back for the remainder: with maxFields 3, "a,b,c,d" gives "a", "b" and "c,d".
  // Empty text still gives one empty field.
  while (fields.size() + 1 < maxFields) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) break;
    fields.emplace_back(text.substr(0, comma));
    text.remove_prefix(comma + 1);
  }
  fields.emplace_back(text);
  return fields;
}
