/*
 * Holds the naming and number rules that edge tables are written and read by: where the node table
 * lies, which file names and dialect words count, which property names clash with columns, and
 * which cells are numbers. The functions keep no state. The two number functions build on each
 * other: edgeTableNumber accepts what wholeRealNumber can read and then asks that the text be the
 * shortest one as well.
 */
#include "formats/edge_table_format.h"

#include <charconv>
#include <cmath>

#include "base/text.h"

namespace {

constexpr std::string_view kColumnNames[] = {"id",    "type", "label",    "source", "target", "weight",
                                             "graph", "kind", "directed", "src",    "dst"};

}  // namespace

std::string edgeTableNodesPath(const std::string& edgesPath) {
  const std::size_t slash = edgesPath.find_last_of('/');
  const std::size_t dot = edgesPath.find_last_of('.');
  // The dot must come after the last slash and not directly behind it. "a.b/net" gives
  // "a.b/net-nodes", and "d/.net", where the dot begins the name, gives "d/.net-nodes".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  if (!hasExtension) return edgesPath + "-nodes";
  return edgesPath.substr(0, dot) + "-nodes" + edgesPath.substr(dot);
}

bool isEdgeTableFileName(std::string_view path) noexcept {
  constexpr std::string_view kEnding = ".edges.csv";
  // The strict size test keeps the subtraction and the look at the character before the ending in
  // range. A name that is nothing but the ending does not count, with or without a directory in
  // front.
  return path.size() > kEnding.size() && equalsNoCase(path.substr(path.size() - kEnding.size()), kEnding) &&
         path[path.size() - kEnding.size() - 1] != '/';
}

std::optional<EdgeTableDialect> parseEdgeTableDialect(std::string_view word) noexcept {
  if (equalsNoCase(word, "plain")) return EdgeTableDialect::kPlain;
  if (equalsNoCase(word, "gephi")) return EdgeTableDialect::kGephi;
  if (equalsNoCase(word, "neo4j")) return EdgeTableDialect::kNeo4j;
  if (equalsNoCase(word, "graphframes")) return EdgeTableDialect::kGraphframes;
  return std::nullopt;
}

bool isEdgeTableColumnName(std::string_view name) noexcept {
  while (name.starts_with('_')) name.remove_prefix(1);
  if (name.starts_with(':')) return true;
  for (const std::string_view reserved : kColumnNames) {
    if (equalsNoCase(name, reserved)) return true;
  }
  return false;
}

std::optional<double> wholeRealNumber(std::string_view cell) noexcept {
  double value = 0;
  // from_chars takes no leading blank or plus sign and ignores the locale. "1.5x" fails as its end
  // is not reached, and "inf" and "nan", which it does read, fail the test for a finite number.
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  if (error != std::errc() || end != cell.data() + cell.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> edgeTableNumber(std::string_view cell) {
  // No shortest text of a double is longer; longer cells need no parse.
  if (cell.empty() || cell.size() > 32) return std::nullopt;
  const std::optional<double> value = wholeRealNumber(cell);
  if (!value) return std::nullopt;
  // More than the 24 characters that the shortest text of a double can take, so the conversion
  // cannot run out of room. "2.50" reads as 2.5, is written as "2.5" and so is not taken for a
  // number.
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, *value);
  if (std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)) != cell) return std::nullopt;
  return value;
}
