/*
 * Counts the characters that XML output has to replace, going from a network's own texts down to
 * its node sets, nodes, graphs and, on request, edges. One byte scan judges the characters of a
 * single text; the countIn overloads add up its results for each kind of record. The total ends in
 * a short note for the user, which is empty when the count is zero.
 */
#include "xml/xml_text.h"

#include "base/text.h"

namespace {

std::int64_t countIn(const CData& data) {
  if (data.type() == CData::kTypeReal) return 0;  // numbers are written as digits
  std::int64_t count = 0;
  for (int i = 0; i < data.valueCount(); ++i) count += countXmlUnholdable(data.valueText(i));
  return count;
}

std::int64_t countIn(const CNodeSetKey& key) { return countXmlUnholdable(key.type) + countXmlUnholdable(key.name); }

std::int64_t countIn(const CGraphDescriptor& descriptor) {
  return countIn(descriptor.source) + countIn(descriptor.target) + countXmlUnholdable(descriptor.id);
}

std::int64_t countIn(const CAttributeList& properties) {
  std::int64_t count = 0;
  for (const CAttribute& property : properties) {
    count += countXmlUnholdable(property.name) + countXmlUnholdable(property.category) + countIn(property.data);
  }
  return count;
}

std::int64_t countIn(const CMeasureList& measures) {
  std::int64_t count = 0;
  for (const CAttributeMeasure& measure : measures) {
    count += countXmlUnholdable(measure.name) + countIn(measure.value);
    for (const CGraphDescriptor& input : measure.inputs) count += countIn(input);
  }
  return count;
}

std::int64_t countInEdges(const CGraph& graph) {
  // An undirected graph over one node set can hold a pair in both rows, so an entry whose column
  // is below its row is skipped. With 0-1 and 1-0 stored, row 0 counts column 1 and row 1 skips
  // column 0; a self-loop still counts.
  const bool pairsOnce = graph.undirected() && graph.descriptor.isOneMode();
  std::int64_t count = 0;
  for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
    for (const auto& entry : graph.row(row)) {
      if (pairsOnce && entry.column < row) continue;
      count += countIn(entry.edge().attributes());
    }
  }
  return count;
}

}  // namespace

std::int64_t countXmlUnholdable(std::string_view text) noexcept {
  std::int64_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20) {
      count += xmlCannotHold(byte) ? 1 : 0;
    } else if (byte == 0xEF && i + 2 < text.size() && text[i + 1] == '\xBF' &&
               (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
      ++count;  // U+FFFE or U+FFFF
      // With the loop's own step this passes all three bytes. In EF EF BF BF the first byte fails
      // the test on its neighbour and the scan moves on by one, so the sequence starting at the
      // second byte is still found.
      i += 2;
    }
  }
  return count;
}

std::int64_t countXmlUnholdable(const CNetwork& network, bool edgeAttributes) {
  std::int64_t count = countXmlUnholdable(network.id) + countXmlUnholdable(network.timePeriod) +
                       countIn(network.properties) + countIn(network.measures);
  for (const CNodeSet& set : network.nodeSets) {
    count += countIn(set.key);
    for (const CNode& node : set.nodes()) {
      count += countXmlUnholdable(node.id()) + countXmlUnholdable(node.title()) + countIn(node.properties()) +
               countIn(node.measures());
    }
  }
  for (const CGraph& graph : network.graphs) {
    count += countIn(graph.descriptor) + countIn(graph.properties) + countIn(graph.measures);
    if (edgeAttributes) count += countInEdges(graph);
  }
  return count;
}

std::string xmlReplacementNote(const CNetwork& network, bool graphml) {
  // The format flag doubles as the choice to count edge attributes, so only a GraphML note
  // includes them.
  const std::int64_t count = countXmlUnholdable(network, graphml);
  if (count == 0) return {};
  return ", " + intToText(count) + (count == 1 ? " character" : " characters") + " XML cannot hold written as U+FFFD";
}
