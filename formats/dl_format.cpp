/*
 * Looks formats up in two constant tables: a name by the format's value as index, a format by
 * linear search over the spellings.
 */
#include "formats/dl_format.h"

#include "base/nsp_exception.h"
#include "base/text.h"

std::string formatName(DlFormat format) {
  // A negative value wraps to a huge unsigned one, so one comparison rejects both -1 and 8.
  const auto value = static_cast<std::uint32_t>(format);
  if (value >= dl::kFormatNames.size()) throw nsp_exception("Invalid enumerated parse format.");
  return std::string(dl::kFormatNames[value]);
}

std::optional<DlFormat> formatFromToken(std::string_view token) noexcept {
  for (const dl::FormatSpelling& spelling : dl::kFormatSpellings) {
    if (equalsNoCase(token, spelling.token)) return spelling.format;
  }
  return std::nullopt;
}
