/*
 * Turns the text given to --encoding and --delimiter into the values a table is read with, and
 * refuses other text with a CUsageError that starts with the option's name.
 */
#include "app/cli/table_options.h"

#include <string>

#include "app/cli/usage_error.h"
#include "base/text.h"

TextEncoding chooseEncoding(std::string_view given, std::string_view option) {
  TextEncoding encoding = TextEncoding::Detect;
  if (!encodingFromName(given, encoding)) {
    throw CUsageError(std::string(option) + ": unknown encoding; give utf-8, utf-16 or windows-1252");
  }
  return encoding;
}

char chooseDelimiter(std::string_view given, std::string_view option) {
  // Only text equal to one of these one-character strings reaches front(), so it is never called
  // on empty text.
  if (given == "," || given == ";" || given == "|" || given == "\t") return given.front();
  if (equalsNoCase(given, "tab")) return '\t';
  throw CUsageError(std::string(option) + ": unknown delimiter; give , ; tab or |");
}
