/*
 * Hands a network file to the reader or writer of its format, for callers that need not know one
 * format from another. exchangeFormatOfFile finds the format from the first 64 KiB of the content,
 * while the read and write switches act on a format already chosen. Only the edge table calls are
 * given the options.
 */
#include "app/exchange_formats.h"

#include <string>

#include "base/file_input_stream.h"
#include "base/nsp_exception.h"
#include "formats/edge_table_reader.h"
#include "formats/edge_table_writer.h"
#include "formats/gml_reader.h"
#include "formats/gml_writer.h"
#include "formats/pajek_reader.h"
#include "formats/pajek_writer.h"
#include "xml/gexf_reader.h"
#include "xml/gexf_writer.h"

namespace {

// The start of a file, enough for any of the formats to show itself.
std::string headOf(const std::string& path) {
  constexpr std::size_t kHead = 64 * 1024;
  CFileInputStream in(path);
  // A file that cannot be opened looks like an empty one here; the error is left to whoever reads
  // it in earnest.
  if (!in) return {};
  std::string head(kHead, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cuts the buffer to the bytes really read: a file of 100 bytes leaves 100 characters, not 65536
  // padded with zeros.
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

}  // namespace

bool isExchangeFormat(GraphFileFormat format) noexcept {
  return format == GraphFileFormat::kPajek || format == GraphFileFormat::kGml || format == GraphFileFormat::kGexf ||
         format == GraphFileFormat::kEdges;
}

// The first test that matches wins. Edge tables are not recognised here, although isExchangeFormat
// accepts them, so a caller has to name kEdges itself.
std::optional<GraphFileFormat> exchangeFormatOfFile(const std::string& path) {
  const std::string head = headOf(path);
  if (isPajekText(head)) return GraphFileFormat::kPajek;
  if (isGmlText(head)) return GraphFileFormat::kGml;
  if (isGexfText(head)) return GraphFileFormat::kGexf;
  return std::nullopt;
}

CExchangeRead readExchangeFile(const std::string& path, GraphFileFormat format, CNetwork& network,
                               const CExchangeOptions& options) {
  CExchangeRead read;
  switch (format) {
    case GraphFileFormat::kPajek: read.passedOver = readPajekFile(path, network); break;
    case GraphFileFormat::kGml: read.passedOver = readGmlFile(path, network); break;
    case GraphFileFormat::kGexf: read.passedOver = readGexfFile(path, network); break;
    case GraphFileFormat::kEdges: read.passedOver = readEdgeTableFiles(path, options.nodesPath, network); break;
    // Thrown before any reader runs, so the network is still untouched.
    default: throw nsp_exception("Not a network exchange format: " + std::string(graphFileFormatWord(format)));
  }
  return read;
}

void writeExchangeFile(const CNetwork& network, const std::string& path, GraphFileFormat format,
                       CLeftBehind& leftBehind, const CExchangeOptions& options) {
  switch (format) {
    case GraphFileFormat::kPajek: writePajekFile(network, path, leftBehind); break;
    case GraphFileFormat::kGml: writeGmlFile(network, path, leftBehind); break;
    case GraphFileFormat::kGexf: writeGexfFile(network, path, leftBehind); break;
    case GraphFileFormat::kEdges:
      writeEdgeTableFiles(network, path, options.nodesPath, options.dialect, leftBehind);
      break;
    // Nothing has been written at this point, so a file already at the path stays as it was.
    default: throw nsp_exception("Not a network exchange format: " + std::string(graphFileFormatWord(format)));
  }
}
