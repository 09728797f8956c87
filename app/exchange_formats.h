#pragma once

// The network formats other tools exchange (Pajek, GML, GEXF, edge and node
// tables), read and written for the command line and the window alike, so
// that both pick a format and report what it left behind the same way.

#include <cstdint>
#include <optional>
#include <string>

#include "base/left_behind.h"
#include "formats/edge_table_format.h"
#include "formats/graph_file_names.h"
#include "model/network.h"

// Whether `format` is one of these.
bool isExchangeFormat(GraphFileFormat format) noexcept;

// The exchange format a file shows by its content (a *Vertices or *Network
// line, a "graph [", a <gexf> root), or nothing.
std::optional<GraphFileFormat> exchangeFormatOfFile(const std::string& path);

// What a read passed over: lines or elements the network has no place for.
struct CExchangeRead {
  std::int64_t passedOver = 0;
};

// What only edge tables take: the node table's file (empty: beside the
// edge table) and, for writing, the headers' dialect.
struct CExchangeOptions {
  std::string nodesPath;
  EdgeTableDialect dialect = EdgeTableDialect::kPlain;
};

// Replaces `network` by the network of the file, or leaves it as it was.
CExchangeRead readExchangeFile(const std::string& path, GraphFileFormat format, CNetwork& network,
                               const CExchangeOptions& options = {});

// Saves `network` at `path` in `format`, replacing the files only once they
// are complete; counts in `leftBehind` what the format cannot hold.
void writeExchangeFile(const CNetwork& network, const std::string& path, GraphFileFormat format,
                       CLeftBehind& leftBehind, const CExchangeOptions& options = {});
