#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/graph_file_type.h"

// The formats a graph can be read from or written to by name, as the command
// line spells them; DyNetML, GraphML, Pajek, GML, GEXF and edge and node
// tables hold whole networks, the others single graphs. Edge tables are .csv
// files like matrices, so they are chosen by name alone.
enum class GraphFileFormat { kRaw, kCsv, kDl, kUcinet, kDynetml, kGraphml, kPajek, kGml, kGexf, kEdges };

// The words a user may give for a format, for usage messages.
inline constexpr std::string_view kGraphFileFormatWords =
    "raw, csv, dl, ucinet, dynetml, graphml, pajek, gml, gexf, edges";

// The format of a file by its extension, in any letter case: .txt and .raw
// raw, .csv csv, .dl dl, .##h and .##d ucinet, .xml and .dynetml DyNetML,
// .graphml GraphML, .net Pajek, .gml GML, .gexf GEXF. Nothing for any other
// extension or none.
std::optional<GraphFileFormat> graphFileFormatOfName(std::string_view fileName);

// The format a word names (one of kGraphFileFormatWords, in any letter case).
std::optional<GraphFileFormat> parseGraphFileFormat(std::string_view word);

std::string_view graphFileFormatWord(GraphFileFormat format) noexcept;

// The single-graph file type of a format; nothing for the network formats.
std::optional<GraphFileType> graphFileTypeOf(GraphFileFormat format) noexcept;

// The base name of a UCINET pair: `fileName` without its last four
// characters when it contains ".##h", ".##H", ".##d" or ".##D" anywhere
// (anywhere, not only at the end, as the pair's names have always been
// taken), otherwise `fileName` itself. "net.##h", "net.##D" and "net" all
// give "net".
std::string stripUcinetExtension(const std::string& fileName);
