/*
 * Writes a network as one GML graph: its own keys, then the nodes of all node sets, then the edges
 * of all graphs. Nodes are numbered straight through the sets, and the number at which each set
 * starts is noted on the way; edge ends are computed from these numbers, so edges have to come
 * after nodes. Names and text values go through one escaping function that leaves plain ASCII, and
 * losses are added to the caller's count. Output is buffered and flushed at the end, before a file
 * is committed.
 */
#include "formats/gml_writer.h"

#include <array>
#include <exception>
#include <ostream>
#include <set>
#include <unordered_map>

#include "base/atomic_file.h"
#include "base/buffered_output.h"
#include "base/nsp_exception.h"
#include "base/shortest_real.h"
#include "base/text.h"
#include "base/utf8.h"
#include "formats/gml_format.h"
#include "model/network_file_counts.h"
#include "model/written_edges.h"
#include "xml/graphml_extras.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

// The keys the layout gives a meaning of its own.
const std::array<std::string_view, 12> kGmlReservedKeys = {
    "id",     "label",  "name",  "type",     "title",      "source",
    "target", "weight", "graph", "directed", "timePeriod", kGmlStructureKey,
};

namespace {

// Covers letters only; keyOf deals with a leading '_' by itself.
bool isKeyStart(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isKeyChar(char c) noexcept { return isKeyStart(c) || (c >= '0' && c <= '9') || c == '_'; }

// A property name as a GML key; `changed` says whether it had to change.
std::string keyOf(std::string_view name, bool& changed) {
  std::string key;
  // Together with the loop below, "2nd" becomes "p2nd", " x" becomes "p_x" and an empty name "p";
  // a leading '_' is kept without a prefix.
  if (name.empty() || !isKeyStart(name[0])) key = name.empty() || name[0] != '_' ? "p" : "";
  for (const char c : name) key.push_back(isKeyChar(c) ? c : '_');
  // Compared after the replacement, so that a name that only turns into a reserved key is caught
  // too: "tabulink network" becomes "tabulink_network" and then "_tabulink_network". No reserved
  // key starts with '_', so the prefixed key cannot match a later one.
  for (const std::string_view reserved : kGmlReservedKeys) {
    if (key == reserved) key.insert(0, "_");
  }
  changed = key != name;
  return key;
}

class CGmlDocument {
public:
  CGmlDocument(const CNetwork& network, std::ostream& out, CLeftBehind& leftBehind)
      : network_(network), out_(out), leftBehind_(leftBehind), names_(network) {}

  void write() {
    const CGraphDirections directions = graphDirections(network_);
    // Settled before any edge is written, since it decides whether edges carry a directed key of
    // their own.
    mixed_ = directions.mixed;
    const CNetworkExtras extras = countNetworkExtras(network_);
    leftBehind_.addCount(extras.measures, "measure");
    leftBehind_.addCount(extras.graphProperties, "graph property", "graph properties");
    put("graph [");
    line();
    put("  directed ");
    put(directions.allUndirected ? "0" : "1");
    line();
    if (!network_.id.empty()) stringKey("  label ", network_.id);
    if (!network_.timePeriod.empty()) stringKey("  timePeriod ", network_.timePeriod);
    writeStructure();
    if (!network_.properties.empty()) {
      // properties() puts a space before each key, so this one completes the indent of two.
      put(" ");
      properties(network_.properties, "network property");
      line();
    }
    std::int64_t first = 0;
    for (std::size_t k = 0; k < network_.nodeSets.size(); ++k) {
      // Has to come before writeNodes, which reads it, as writeEdges does later. With 3 agents
      // before the knowledge set, the sets start at 0 and 3.
      firsts_.push_back(first);
      writeNodes(k);
      first += network_.nodeSets[k].nodeCount();
    }
    for (const CGraph& graph : network_.graphs) writeEdges(graph);
    put("]");
    line();
    out_.flush();
  }

private:
  void put(std::string_view text) { out_.put(text); }
  void line() {
    out_.put(kLineEnd);
    out_.lineDone();
  }
  void quoted(std::string_view text) {
    out_.put('"');
    appendGmlText(out_.text(), text);
    out_.put('"');
  }
  void stringKey(std::string_view key, std::string_view value) {
    put(key);
    quoted(value);
    line();
  }

  void writeStructure() {
    put("  ");
    put(kGmlStructureKey);
    put(" ");
    quoted(networkStructureText(network_));
    line();
  }

  // Converts and counts each distinct name once, however many nodes carry it. The reference stays
  // valid as keys_ grows, because an unordered_map does not move its elements.
  const std::string& keyFor(const std::string& name) {
    auto found = keys_.find(name);
    if (found == keys_.end()) {
      bool changed = false;
      found = keys_.emplace(name, keyOf(name, changed)).first;
      if (changed) leftBehind_.addCount(1, "property name changed to a GML key", "property names changed to GML keys");
    }
    return found->second;
  }

  // Each name once: the first value of its name.
  void properties(const CAttributeList& list, std::string_view what) {
    forEachFirstOfName(list, leftBehind_, what, [&](const CAttribute& property) {
      put(" ");
      put(keyFor(property.name));
      put(" ");
      double real = 0;
      // Numbers go out bare and the rest in quotes, and it is by the quotes that the reader tells
      // text from numbers.
      if (property.data.getReal(0, real)) {
        appendShortestReal(out_.text(), real);
      } else {
        std::string text;
        property.data.getText(0, text);
        quoted(text);
      }
    });
  }

  void writeNodes(std::size_t k) {
    const CNodeSet& set = network_.nodeSets[k];
    // The same for the whole set, so it is escaped only once.
    std::string type;
    appendGmlText(type, set.typeName());
    for (std::int32_t i = 0; i < set.nodeCount(); ++i) {
      const CNode& node = set.node(i);
      put("  node [ id ");
      out_.putInt(firsts_[k] + i);
      put(" label ");
      // A label that no other node has. Where it differs from the id, the name key carries the id,
      // and the reader prefers it: label "agent:2" with name "2" comes back as 2.
      const std::string_view name = names_.name(k, i);
      quoted(name);
      if (name != node.id()) {
        put(" name ");
        quoted(node.id());
      }
      put(" type \"");
      put(type);
      put("\"");
      if (!node.title().empty()) {
        put(" title ");
        quoted(node.title());
      }
      if (!node.properties().empty()) properties(node.properties(), "node property");
      put(" ]");
      line();
    }
  }

  void writeEdges(const CGraph& graph) {
    const CWrittenEdges written(network_, graph);
    const std::int64_t rowFirst = firsts_[written.rows];
    const std::int64_t columnFirst = firsts_[written.columns];
    // The same for each edge of the graph, so it is built once, ahead of the loop.
    std::string tail = " graph \"";
    appendGmlText(tail, graph.descriptor.id);
    tail += "\"";
    // Where the graphs agree, the directed key at the top already speaks for all edges.
    if (mixed_) tail += graph.undirected() ? " directed 0" : " directed 1";
    for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
      for (const auto& entry : graph.row(row)) {
        const float weight = entry.edge().value;
        // Of a symmetric pair in an undirected one-mode graph one half is enough: the edge from 0
        // to 1 is written, the one from 1 to 0 left out, and the reader restores both.
        if (written.leavesOut(row, entry.column, weight)) continue;
        put("  edge [ source ");
        out_.putInt(rowFirst + row);
        put(" target ");
        out_.putInt(columnFirst + entry.column);
        put(" weight ");
        appendShortestReal(out_.text(), weight);
        put(tail);
        if (!entry.edge().attributes().empty()) properties(entry.edge().attributes(), "edge attribute");
        put(" ]");
        line();
      }
    }
  }

  const CNetwork& network_;
  CBufferedOutput out_;
  CLeftBehind& leftBehind_;
  CUniqueNodeNames names_;
  std::vector<std::int64_t> firsts_;
  std::unordered_map<std::string, std::string> keys_;
  bool mixed_ = false;
};

}  // namespace

// Copies runs of plain characters whole and writes an entity for each character that ends a run.
// DEL (0x7F) is treated like the control characters below 0x20.
void appendGmlText(std::string& out, std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t run = at;
    while (run < text.size()) {
      const auto c = static_cast<unsigned char>(text[run]);
      if (c < 0x20 || c >= 0x7F || c == '"' || c == '&') break;
      ++run;
    }
    out.append(text.data() + at, run - at);
    if (run == text.size()) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + run;
    const auto c = bytes[0];
    if (c == '"') {
      out.append("&quot;");
      at = run + 1;
    } else if (c == '&') {
      out.append("&amp;");
      at = run + 1;
    } else {
      // This default stands only for NUL; the cases below replace it for other bytes.
      char32_t codePoint = 0xFFFD;
      int length = 1;
      if (c >= 0x80) {
        // The bytes E2 82 AC form one sequence of length 3 and give &#8364;. A lone E4 gives
        // &#228; and uses up one byte, so that the loop always moves on.
        const int valid = utf8SequenceLength(bytes, text.size() - run);
        // A byte that starts no sequence stands for its Latin-1 character.
        codePoint = valid > 0 ? utf8CodePoint(bytes, valid) : char32_t{c};
        length = valid > 0 ? valid : 1;
      } else if (c != 0) {
        codePoint = c;  // a tab, a line break or another control character, read back as itself
      }
      out.append("&#");
      out.append(intToText(static_cast<std::int64_t>(codePoint)));
      out.push_back(';');
      at = run + static_cast<std::size_t>(length);
    }
  }
}

void writeGml(const CNetwork& network, std::ostream& out, CLeftBehind& leftBehind) {
  CGmlDocument(network, out, leftBehind).write();
}

void writeGmlFile(const CNetwork& network, const std::string& path, CLeftBehind& leftBehind) {
  CAtomicFile file(path);
  if (!file.stream().good()) throw nsp_exception("Could not open file for writing: " + path);
  writeGml(network, file.stream(), leftBehind);
  // Comes last, after writeGml has flushed its buffer; an exception while writing skips it.
  file.commit();
}
