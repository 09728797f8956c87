/*
 * Formats a graph as text for people, either as a summary block or as a list of edges. The summary
 * is built in one string by helpers that append properties and measures, then written at once. The
 * edge list visits stored entries only and is written in blocks, so its memory use does not grow
 * with the graph. Both flush the stream at the end.
 */
#include "formats/graph_summary.h"

#include <ostream>
#include <string>

#include "base/text.h"
#include "model/graph.h"

namespace {

void appendProperty(std::string& line, const CAttribute& property) {
  if (!property.category.empty()) (line += property.category) += ':';
  (line += property.name) += '=';
  for (int i = 0; i < property.data.valueCount(); ++i) {
    if (i > 0) line += ',';
    line += property.data.valueText(i);
  }
}

void appendMeasure(std::string& text, const CAttributeMeasure& measure) {
  text += measure.name;
  if (!measure.inputs.empty()) {
    text += '[';
    bool first = true;
    for (const CGraphDescriptor& input : measure.inputs) {
      if (!first) text += ',';
      first = false;
      text += input.fullText();
    }
    text += ']';
  }
  // The line feed is part of the format and is written even when the measure has no inputs.
  text += "\n=";
  for (int i = 0; i < measure.value.valueCount(); ++i) {
    if (i > 0) text += ' ';
    text += measure.value.valueText(i);
  }
}

}  // namespace

// The dimensions come from the caller; the graph supplies the descriptor, properties and measures.
void writeGraphSummary(std::ostream& out, const IGraph& graph, std::int32_t rowCount, std::int32_t columnCount) {
  std::string text;
  text += "Type   : " + graph.descriptor.shortText() + "\n";
  text += "Name   : " + graph.descriptor.id + "\n";
  text += "Dim    : " + intToText(rowCount) + " x " + intToText(columnCount) + "\n";
  if (!graph.properties.empty()) {
    text += "Attribs: ";
    for (std::size_t i = 0; i < graph.properties.size(); ++i) {
      if (i > 0) text += ", ";
      appendProperty(text, graph.properties[i]);
    }
    text += '\n';
  }
  if (!graph.measures.empty()) {
    text += "Measures: ";
    for (std::size_t i = 0; i < graph.measures.size(); ++i) {
      if (i > 0) text += ", ";
      appendMeasure(text, graph.measures[i]);
    }
    text += '\n';
  }
  text += "Edges  :\n";
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
}

void writeEdgeList(std::ostream& out, const CGraph& graph, char delimiter) {
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  std::string text;
  // The size is checked after a whole line is added, so text can pass kBlock by part of a line;
  // the spare 256 bytes absorb that without a reallocation.
  text.reserve(kBlock + 256);
  for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
    for (const auto& entry : graph.row(row)) {
      ((text += intToText(row + 1)) += delimiter) += intToText(entry.column + 1);
      // With a comma as delimiter, edge (2,0)=0.5 becomes 3,1,0.5.
      appendRealText(text += delimiter, entry.value);
      text += '\n';
      if (text.size() >= kBlock) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
      }
    }
  }
  // Writes the lines left since the last full block.
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
}
