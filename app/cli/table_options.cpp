/*
 * Turns the words a user gives for a table's encoding and delimiter into the values the table
 * reader takes, and throws CUsageError, led by `option`, for a word it does not know.
 */
#include "app/cli/table_options.h"

#include <string>

#include "app/cli/nearest_name.h"
#include "app/cli/usage_error.h"
#include "base/text.h"

TextEncoding chooseEncoding(std::string_view given, std::string_view option) {
  TextEncoding encoding = TextEncoding::Detect;
  if (!encodingFromName(given, encoding)) {
    std::string names;
    // No separator goes in while `names` is empty, so the list starts with a name.
    for (const std::string_view name : kEncodingNames) (names += names.empty() ? "" : ", ") += name;
    throw CUsageError(std::string(option) + ": unknown encoding" + didYouMean(given, kEncodingNames) +
                      "; give one of " + names);
  }
  return encoding;
}

char chooseDelimiter(std::string_view given, std::string_view option) {
  if (given == "," || given == ";" || given == "|" || given == "\t") return given.front();
  if (equalsNoCase(given, "tab")) return '\t';
  throw CUsageError(std::string(option) + ": unknown delimiter; give , ; tab or |");
}
