// The DL writer: a graph as an edge list, with or without its header.

#include <ostream>

#include "base/text.h"
#include "formats/dl_parser.h"
#include "formats/quoted_label.h"

namespace {

// Lines are gathered and written in blocks of about this size.
constexpr std::size_t kWriteBlock = 64 * 1024;

// Writes by length through the unformatted write, so a zero byte inside a label goes out like any
// other character and a field width set on the stream has no effect.
void writeText(std::ostream& out, const std::string& text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void appendLine(std::string& text, std::string_view line) {
  text.append(line);
  text.append(dl::kLineEnd);
}

// Quoted where the reader would split it or read it otherwise, so that it
// reads back as one label, the same.
void appendLabel(std::string& text, const std::string& label) { appendQuotedLabel(text, label, dl::kDelimiters); }

void appendLabelLine(std::string& text, const std::string& label) {
  appendLabel(text, label);
  text.append(dl::kLineEnd);
}

// A title line and a label a line; nothing without labels.
void appendLabelLines(std::string& text, std::string_view title, const std::vector<std::string>& labels) {
  if (labels.empty()) return;
  appendLine(text, title);
  for (const std::string& label : labels) appendLabelLine(text, label);
}

// The same, then a blank line.
void appendLabelBlock(std::string& text, std::string_view title, const std::vector<std::string>& labels) {
  // Tested here as well as in appendLabelLines, since without labels the blank line below would
  // still be written.
  if (labels.empty()) return;
  appendLabelLines(text, title, labels);
  text.append(dl::kLineEnd);
}

}  // namespace

// Starts from a fresh header, so nothing of a file parsed earlier reaches the output. The header's
// types stay empty, which makes writeHeader give NR and NC even for a one-mode graph. The header
// is kept in the parser whether or not it is written.
void CGraphParserDL::writeDL(const CGraph& graph, std::ostream& out, bool withHeader) {
  header_ = DlHeader();
  header_.format = graph.descriptor.isOneMode() ? DlFormat::EDGELIST1 : DlFormat::EDGELIST2;
  header_.rowCount = graph.rowCount();
  header_.columnCount = graph.columnCount();
  if (withHeader) writeHeader(header_, out);
  writeEdgeList(graph, out);
}

// Gathers the whole header before writing it: a format without a name makes formatName throw while
// the stream is still untouched.
void CGraphParserDL::writeHeader(const DlHeader& header, std::ostream& out) {
  std::string text;
  appendLine(text, dl::kWriteDl);
  appendLine(text, std::string(dl::kWriteFormat) + formatName(header.format));
  // Square rests on the types alone: both named and equal, letter case aside. The counts are not
  // compared, so with types "a" and "A", 2 rows and 7 columns the header says N = 2, and the
  // column count and column labels are left out.
  const bool square =
      !header.rowType.empty() && !header.columnType.empty() && equalsNoCase(header.rowType, header.columnType);
  if (square) {
    appendLine(text, std::string(dl::kWriteN) + intToText(header.rowCount));
  } else {
    appendLine(text, std::string(dl::kWriteNr) + intToText(header.rowCount));
    appendLine(text, std::string(dl::kWriteNc) + intToText(header.columnCount));
  }
  appendLine(text, std::string(dl::kWriteNm) + intToText(header.matrixCount));
  if (header.diagonalAbsent) appendLine(text, dl::kWriteDiagonalAbsent);
  if (square) {
    appendLabelBlock(text, dl::kWriteLabels, header.rowLabels);
  } else {
    appendLabelBlock(text, dl::kWriteRowLabels, header.rowLabels);
    appendLabelBlock(text, dl::kWriteColumnLabels, header.columnLabels);
  }
  appendLabelBlock(text, dl::kWriteMatrixLabels, header.matrixLabels);
  appendLine(text, dl::kWriteData);
  writeText(out, text);
  out.flush();
}

void CGraphParserDL::writeInterchange(const DlHeader& header, const std::vector<const CGraph*>& graphs,
                                      std::ostream& out) {
  // Here the format decides between one size and two, not the types as in writeHeader.
  const bool oneMode = header.format == DlFormat::EDGELIST1;
  std::string text;
  // One named type is enough to write both; the empty one then goes out as a quoted empty label,
  // which keeps its place on the line.
  if (!header.rowType.empty() || !header.columnType.empty()) {
    text.append(dl::kWriteRowType);
    appendLabel(text, header.rowType);
    text.append(dl::kWriteColumnType);
    appendLabelLine(text, header.columnType);
  }
  if (oneMode) {
    appendLine(text, std::string(dl::kWriteDlN) + intToText(header.rowCount));
  } else {
    appendLine(text, std::string(dl::kWriteDlNr) + intToText(header.rowCount) + std::string(dl::kWriteNcAfterNr) +
                         intToText(header.columnCount));
  }
  appendLine(text, std::string(dl::kWriteFormat) + formatName(header.format));
  // The count is that of the graphs passed in; header.matrixCount is not consulted.
  if (graphs.size() > 1)
    appendLine(text, std::string(dl::kWriteNm) + intToText(static_cast<std::int64_t>(graphs.size())));
  if (oneMode) {
    appendLabelLines(text, dl::kWriteLabels, header.rowLabels);
  } else {
    appendLabelLines(text, dl::kWriteRowLabels, header.rowLabels);
    appendLabelLines(text, dl::kWriteColumnLabelsInFull, header.columnLabels);
  }
  appendLabelLines(text, dl::kWriteMatrixLabels, header.matrixLabels);
  appendLine(text, dl::kWriteData);
  writeText(out, text);
  // The separator stands between matrices, so none follows the last. It goes to the stream before
  // writeEdgeList, which writes there directly and not into this text.
  for (std::size_t k = 0; k < graphs.size(); ++k) {
    if (k > 0) {
      text.clear();
      appendLine(text, dl::kMatrixEnd);
      writeText(out, text);
    }
    writeEdgeList(*graphs[k], out);
  }
  out.flush();
}

// One line an edge, row by row, with indices counted from 1: an edge from row 0 to column 1 of
// value 1 becomes "1 2 1". An edge of value 0 is written too.
void CGraphParserDL::writeEdgeList(const CGraph& graph, std::ostream& out) {
  std::string text;
  // The size is tested after a whole line, so the text may pass the block size by part of one
  // line; the 256 extra bytes hold that without a reallocation.
  text.reserve(kWriteBlock + 256);
  for (std::int32_t i = 0; i < graph.rowCount(); ++i) {
    // Made once for all edges of the row, and widened to 64 bits first, so that adding 1 cannot
    // overflow at the largest index.
    const std::string row = intToText(std::int64_t{i} + 1);
    for (const auto& entry : graph.row(i)) {
      text.append(row);
      text.push_back(' ');
      text.append(intToText(std::int64_t{entry.column} + 1));
      text.push_back(' ');
      appendRealText(text, entry.edge().value);
      text.append(dl::kLineEnd);
      if (text.size() >= kWriteBlock) {
        writeText(out, text);
        text.clear();
      }
    }
  }
  // What is left below a full block; without it a small graph would write nothing.
  writeText(out, text);
  out.flush();
}
