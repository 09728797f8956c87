#include "formats/pajek_writer.h"

#include <exception>
#include <filesystem>
#include <ostream>
#include <vector>

#include "base/atomic_file.h"
#include "base/buffered_output.h"
#include "base/nsp_exception.h"
#include "base/shortest_real.h"
#include "base/text.h"
#include "base/utf8.h"
#include "formats/pajek_format.h"
#include "model/network_file_counts.h"
#include "model/written_edges.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Whether `c` cannot stand in a label: a line break would end the vertex's
// line, and other control characters become U+FFFD as in the XML formats. A
// tab and DEL stay: inside quotes igraph and networkx read them as they are.
bool isUnwritable(char c) noexcept { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; }

// `text` in double quotes, escaped as pajek_format.h says; false when a
// line break or control character in it had to become U+FFFD.
bool appendQuoted(std::string& out, std::string_view text) {
  bool whole = true;
  out.push_back('"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      out.append("\\\"");
    } else if (c == '\\') {
      const bool escaped = i + 1 == text.size() || text[i + 1] == '"' || text[i + 1] == '\\';
      out.append(escaped ? "\\\\" : "\\");
    } else if (isUnwritable(c)) {
      out.append(kReplacement);
      whole = false;
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
  return whole;
}

class CPajekDocument {
public:
  CPajekDocument(const CNetwork& network, std::ostream& out, std::ostream* partition, CLeftBehind& leftBehind,
                 bool partitionAlways = false)
      : network_(network),
        out_(out),
        partition_(partition),
        leftBehind_(leftBehind),
        partitionAlways_(partitionAlways) {}

  void write() {
    countLeftBehind();
    if (!network_.id.empty()) {
      out_.put("*Network ");
      // The rest of the line, as readers take it.
      bool whole = true;
      for (const char c : network_.id) {
        whole = whole && !isUnwritable(c);
        isUnwritable(c) ? out_.put(kReplacement) : out_.put(c);
      }
      if (!whole) ++replacedLabels_;
      out_.put(kLineEnd);
    }
    writeVertices();
    const bool marked = relationsNeeded();
    for (std::size_t k = 0; k < network_.graphs.size(); ++k) writeGraph(network_.graphs[k], marked ? k + 1 : 0);
    out_.flush();
    leftBehind_.addCount(replacedLabels_, "label with line breaks or control characters written with U+FFFD",
                         "labels with line breaks or control characters written with U+FFFD");
  }

private:
  void label(std::string_view text) {
    if (!appendQuoted(out_.text(), text)) ++replacedLabels_;
  }

  void countLeftBehind() {
    const CNetworkExtras extras = countNetworkExtras(network_);
    leftBehind_.addCount(extras.nodeProperties, "node property", "node properties");
    leftBehind_.addCount(extras.nodeTitles, "node title");
    leftBehind_.addCount(extras.edgeAttributes, "edge attribute");
    leftBehind_.addCount(extras.networkProperties, "network property", "network properties");
    leftBehind_.addCount(extras.graphProperties, "graph property", "graph properties");
    leftBehind_.addCount(extras.measures, "measure");
    leftBehind_.addCount(extras.timePeriod ? 1 : 0, "time period");
    if (!relationsNeeded()) {
      for (const CGraph& graph : network_.graphs) {
        if (graph.descriptor.id != graph.descriptor.shortText()) leftBehind_.addCount(1, "graph id");
      }
    }
    if (partition_ == nullptr && !twoMode() && network_.nodeSets.size() > 1) {
      leftBehind_.addCount(static_cast<std::int64_t>(network_.nodeSets.size()) - 1, "node set");
    }
  }

  bool twoMode() const { return isTwoModeNetwork(network_); }

  // Graphs between different pairs of node sets come apart again by their
  // vertices' node sets, under plain sections that every reader takes; only
  // two graphs between the same pair need relations of their own.
  bool relationsNeeded() const {
    const auto& graphs = network_.graphs;
    for (std::size_t a = 0; a < graphs.size(); ++a) {
      for (std::size_t b = a + 1; b < graphs.size(); ++b) {
        const CGraphDescriptor& x = graphs[a].descriptor;
        const CGraphDescriptor& y = graphs[b].descriptor;
        const bool same = typeEquals(x.source, y.source) && typeEquals(x.target, y.target);
        const bool mirrored = typeEquals(x.source, y.target) && typeEquals(x.target, y.source);
        if (same || (mirrored && (graphs[a].undirected() || graphs[b].undirected()))) return true;
      }
    }
    return false;
  }

  void writeVertices() {
    std::int64_t total = 0;
    for (const CNodeSet& set : network_.nodeSets) {
      firsts_.push_back(total + 1);
      total += set.nodeCount();
    }
    out_.put("*Vertices ");
    out_.putInt(total);
    if (twoMode()) {
      out_.put(' ');
      out_.putInt(network_.nodeSets[0].nodeCount());
    }
    out_.put(kLineEnd);
    std::int64_t number = 1;
    for (const CNodeSet& set : network_.nodeSets) {
      for (const CNode& node : set.nodes()) {
        out_.putInt(number++);
        out_.put(' ');
        label(node.id());
        out_.put(kLineEnd);
        out_.lineDone();
      }
    }
    if (partition_ != nullptr && (partitionAlways_ || pajekNeedsPartition(network_))) writePartition(total);
  }

  void writePartition(std::int64_t total) {
    CBufferedOutput clu(*partition_);
    for (std::size_t k = 0; k < network_.nodeSets.size(); ++k) {
      clu.put("% ");
      clu.putInt(static_cast<std::int64_t>(k + 1));
      clu.put(' ');
      clu.put(network_.nodeSets[k].typeName());
      clu.put(kLineEnd);
    }
    clu.put("*Vertices ");
    clu.putInt(total);
    clu.put(kLineEnd);
    for (std::size_t k = 0; k < network_.nodeSets.size(); ++k) {
      std::string line = intToText(static_cast<std::int64_t>(k + 1)) + std::string(kLineEnd);
      for (std::int32_t i = 0; i < network_.nodeSets[k].nodeCount(); ++i) {
        clu.put(line);
        clu.lineDone();
      }
    }
  }

  void writeGraph(const CGraph& graph, std::size_t relation) {
    const CWrittenEdges written(network_, graph);
    const std::int64_t rowFirst = firsts_[written.rows];
    const std::int64_t columnFirst = firsts_[written.columns];
    out_.put(graph.undirected() ? "*Edges" : "*Arcs");
    if (relation > 0) {
      out_.put(" :");
      out_.putInt(static_cast<std::int64_t>(relation));
      out_.put(' ');
      label(graph.descriptor.id);
    }
    out_.put(kLineEnd);
    if (graph.edgeCount() == 0 && pajekNeedsPartition(network_)) {
      // Without edges, only this says which node sets the graph joins.
      out_.put(kPajekClassesComment);
      out_.putInt(static_cast<std::int64_t>(written.rows + 1));
      out_.put(' ');
      out_.putInt(static_cast<std::int64_t>(written.columns + 1));
      out_.put(kLineEnd);
    }
    // Each line is put together in a buffer of its own and appended once:
    // a piece at a time, the appends' checks cost more than the digits.
    std::string& text = out_.text();
    char line[2 * kIntChars + kShortestFloatChars + 4];
    for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
      char* const columnAt = writeInt(line, rowFirst + row);
      *columnAt = ' ';
      for (const auto& entry : graph.row(row)) {
        const float weight = entry.edge().value;
        if (written.leavesOut(row, entry.column, weight)) continue;
        char* at = writeInt(columnAt + 1, columnFirst + entry.column);
        *at++ = ' ';
        at = writeShortestReal(at, weight);
        *at++ = '\r';
        *at++ = '\n';
        text.append(line, at);
        out_.lineDone();
      }
    }
  }

  const CNetwork& network_;
  CBufferedOutput out_;
  std::ostream* partition_;
  CLeftBehind& leftBehind_;
  bool partitionAlways_;
  std::vector<std::int64_t> firsts_;  // the number of each node set's first vertex
  std::int64_t replacedLabels_ = 0;
};

}  // namespace

bool pajekNeedsPartition(const CNetwork& network) {
  if (network.nodeSets.empty()) return false;
  if (network.nodeSets.size() == 1) return !typeEquals(network.nodeSets[0].typeName(), kPajekOneModeType);
  return !isTwoModeNetwork(network) || !typeEquals(network.nodeSets[0].typeName(), kPajekOneModeType) ||
         !typeEquals(network.nodeSets[1].typeName(), kPajekColumnType);
}

std::string pajekPartitionPath(const std::string& netPath) { return withExtension(netPath, kPajekPartitionExtension); }

void writePajek(const CNetwork& network, std::ostream& out, std::ostream* partition, CLeftBehind& leftBehind) {
  CPajekDocument(network, out, partition, leftBehind).write();
}

void writePajekFile(const CNetwork& network, const std::string& path, CLeftBehind& leftBehind) {
  CAtomicFile file(path);
  if (!file.stream().good()) throw nsp_exception("Could not open file for writing: " + path);
  const std::string partitionPath = pajekPartitionPath(path);
  // A partition left beside the file by an earlier save would be read with
  // the new file: it is replaced by the new network's, though that needs none.
  std::error_code failed;
  const bool earlier = partitionPath != path && std::filesystem::exists(partitionPath, failed);
  if (!pajekNeedsPartition(network) && !earlier) {
    writePajek(network, file.stream(), nullptr, leftBehind);
    file.commit();
    return;
  }
  CAtomicFile partition(partitionPath);
  if (!partition.stream().good()) throw nsp_exception("Could not open file for writing: " + partitionPath);
  CPajekDocument(network, file.stream(), &partition.stream(), leftBehind, true).write();
  CAtomicFile::commitPair(file, partition);
}
