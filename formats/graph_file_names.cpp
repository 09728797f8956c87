/*
 * Translates between file names, format words and the two format enums by walking two small
 * constant tables. An extension cut from a file name and a word typed by a user share one
 * case-blind lookup, with a table for each. The way back from a format to its word reads the word
 * table. A text without an answer gives an empty result, not an exception.
 */
#include "formats/graph_file_names.h"

#include <array>

#include "base/text.h"

namespace {

struct CFormatName {
  std::string_view text;
  GraphFileFormat format;
};

// Each format has one row, so the first match in graphFileFormatWord is also the sole one.
constexpr std::array<CFormatName, 10> kWords{{
    {"raw", GraphFileFormat::kRaw},
    {"csv", GraphFileFormat::kCsv},
    {"dl", GraphFileFormat::kDl},
    {"ucinet", GraphFileFormat::kUcinet},
    {"dynetml", GraphFileFormat::kDynetml},
    {"graphml", GraphFileFormat::kGraphml},
    {"pajek", GraphFileFormat::kPajek},
    {"gml", GraphFileFormat::kGml},
    {"gexf", GraphFileFormat::kGexf},
    {"edges", GraphFileFormat::kEdges},
}};

constexpr std::array<CFormatName, 12> kExtensions{{
    {"txt", GraphFileFormat::kRaw},
    {"raw", GraphFileFormat::kRaw},
    {"csv", GraphFileFormat::kCsv},
    {"dl", GraphFileFormat::kDl},
    {"##h", GraphFileFormat::kUcinet},
    {"##d", GraphFileFormat::kUcinet},
    {"xml", GraphFileFormat::kDynetml},
    {"dynetml", GraphFileFormat::kDynetml},
    {"graphml", GraphFileFormat::kGraphml},
    {"net", GraphFileFormat::kPajek},
    {"gml", GraphFileFormat::kGml},
    {"gexf", GraphFileFormat::kGexf},
}};

template <std::size_t N>
std::optional<GraphFileFormat> lookUp(const std::array<CFormatName, N>& names, std::string_view text) {
  for (const CFormatName& name : names) {
    if (equalsNoCase(name.text, text)) return name.format;
  }
  return std::nullopt;
}

}  // namespace

std::optional<GraphFileFormat> graphFileFormatOfName(std::string_view fileName) {
  // The directory part is cut off first, or the dot in "dir.csv/m" would pass for the start of an
  // extension.
  const std::size_t slash = fileName.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return std::nullopt;
  // A name ending in a dot gives an empty text, which matches no row; "a.b.csv" gives "csv".
  return lookUp(kExtensions, name.substr(dot + 1));
}

std::optional<GraphFileFormat> parseGraphFileFormat(std::string_view word) { return lookUp(kWords, word); }

std::string_view graphFileFormatWord(GraphFileFormat format) noexcept {
  for (const CFormatName& word : kWords) {
    if (word.format == format) return word.text;
  }
  return {};
}

std::optional<GraphFileType> graphFileTypeOf(GraphFileFormat format) noexcept {
  switch (format) {
    case GraphFileFormat::kRaw: return GRAPH_FILE_RAW;
    case GraphFileFormat::kCsv: return GRAPH_FILE_CSV;
    case GraphFileFormat::kDl: return GRAPH_FILE_DL;
    case GraphFileFormat::kUcinet: return GRAPH_FILE_UCINET;
    case GraphFileFormat::kDynetml:
    case GraphFileFormat::kGraphml:
    case GraphFileFormat::kPajek:
    case GraphFileFormat::kGml:
    case GraphFileFormat::kGexf:
    case GraphFileFormat::kEdges: return std::nullopt;
  }
  return std::nullopt;
}

std::string stripUcinetExtension(const std::string& fileName) {
  // A match proves the name has at least four characters, so the subtraction cannot wrap around.
  // The cut is made from the end, wherever the match lies: "net.##hh" gives "net.".
  for (const std::string_view extension : {".##h", ".##H", ".##d", ".##D"}) {
    if (fileName.find(extension) != std::string::npos) return fileName.substr(0, fileName.size() - 4);
  }
  return fileName;
}
