#pragma once

// How the command line says how a table is read: --encoding and --delimiter.
// Each raises CUsageError naming `option` for a value it does not know.

#include <string_view>

#include "table/table.h"

// One of kEncodingNames, any letter case.
TextEncoding chooseEncoding(std::string_view given, std::string_view option);

// ",", ";", "tab" (any letter case, or a tab itself) or "|".
char chooseDelimiter(std::string_view given, std::string_view option);
