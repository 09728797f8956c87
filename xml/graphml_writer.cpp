/*
 * Turns a network held in memory into one GraphML document on a stream or in a file. A first walk
 * over the network settles which keys are declared, how they are typed and what id each node gets,
 * since the keys stand ahead of the data that names them. The header, the keys and the graph's
 * data then go through one buffer. Nodes and edges are formatted in pieces on the worker pool and
 * handed back in order, so the bytes do not depend on the threads. Property values that a key
 * cannot carry exactly go into an extras text as well.
 */
#include "xml/graphml_writer.h"

#include <array>
#include <cstring>
#include <exception>
#include <mutex>
#include <ostream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/atomic_file.h"
#include "base/nsp_exception.h"
#include "base/short_copy.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/worker_pool.h"
#include "model/graph_mirror.h"
#include "model/network_file_counts.h"
#include "xml/graphml_extras.h"
#include "xml/graphml_format.h"
#include "xml/xml_text.h"

namespace {

// The buffer goes to the stream once it holds this many bytes, 1 MiB. From a sixteenth of it, 64
// KiB, emit writes a piece straight to the stream.
constexpr std::size_t kWriteBlock = 1 << 20;
// Nodes and edges are formatted in pieces on the worker pool's threads and
// written in order: a million edges make a few dozen pieces.
constexpr std::int32_t kNodesPerPiece = 8192;
constexpr std::int64_t kEdgesPerPiece = 32768;
constexpr std::string_view kLineEnd = "\r\n";

enum ByteClass : std::uint8_t { kPlain, kSpecial, kControl, kHigh };

// Looked up by appendGraphmlText for the bytes it meets. The specials are set after the loop and
// overwrite its answer: '&' leaves the loop as kPlain and ends as kSpecial.
constexpr std::array<std::uint8_t, 256> kByteClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    classes[c] = xmlCannotHold(static_cast<char32_t>(c)) ? kControl : c >= 0x80 ? kHigh : kPlain;
  }
  for (const char c : {'&', '<', '>', '"', '\t', '\n', '\r'}) classes[static_cast<unsigned char>(c)] = kSpecial;
  return classes;
}();

// Expects a byte of class kSpecial. The default answers for the carriage return, the one special
// without a case of its own.
std::string_view referenceOf(char c) noexcept {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\t': return "&#9;";
    case '\n': return "&#10;";
    default: return "&#13;";
  }
}

// One node set's ids as the document writes them, escaped and packed.
class CFileIds {
public:
  void add(std::string_view id) {
    appendGraphmlText(text_, id);
    ends_.push_back(text_.size());
  }
  // An id runs from the end of the one before it to its own end. With "a" and "bc" added, ends_ is
  // {1, 3} and index 1 gives the two bytes from offset 1. The view points into text_, so a later
  // add can invalidate it; planNodeIds adds them all before one is read.
  std::string_view operator[](std::int32_t index) const noexcept {
    const auto i = static_cast<std::size_t>(index);
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }
  // Makes room for the offsets alone, as the escaped length of the ids is not known yet.
  void reserve(std::size_t count) { ends_.reserve(count); }

private:
  std::string text_;
  std::vector<std::size_t> ends_;
};

// A key of the document: its id and how its values are typed.
struct CKey {
  // Empty until writePropertyKeys numbers the key.
  std::string id;
  std::string name;
  bool real = true;  // every value so far a real
};

// Whether `list[i]` is the first of its name.
bool firstOfName(const CAttributeList& list, std::size_t i) noexcept {
  // Looks at the entry before, so the values of one name have to stand next to each other in the
  // list. endOfName relies on the same grouping.
  return i == 0 || list[i - 1].name != list[i].name;
}

// The end of the properties of `list[i]`'s name, from its first.
std::size_t endOfName(const CAttributeList& list, std::size_t i) noexcept {
  std::size_t end = i + 1;
  while (end < list.size() && list[end].name == list[i].name) ++end;
  return end;
}

// The property keys of one domain (nodes, edges, the graph) by name, in the
// order first met: one a name, for its first value, typed as those are.
class CKeys {
public:
  // The reference holds until the next new name, when keys_ may move its elements.
  CKey& of(const std::string& name) {
    const auto found = index_.find(name);
    if (found != index_.end()) return keys_[found->second];
    // Taken before the append, the size is the position the new key will have.
    index_.emplace(name, keys_.size());
    return keys_.emplace_back(CKey{"", name, true});
  }
  // Looks at the first value of each name, the one written under the key. A single first value
  // that is not a real makes the key a string key for good: 30 on one node and a text on another
  // give a string key in either order.
  void note(const CAttributeList& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!firstOfName(list, i)) continue;
      CKey& key = of(list[i].name);
      if (list[i].data.type() != CData::kTypeReal) key.real = false;
    }
  }
  const CKey* find(const std::string& name) const {
    const auto found = index_.find(name);
    return found == index_.end() ? nullptr : &keys_[found->second];
  }
  bool has(std::string_view name) const { return find(std::string(name)) != nullptr; }
  // Whether the key of each name carries every value of `list` as it is.
  bool carriesAll(const CAttributeList& list) const {
    for (std::size_t i = 0; i < list.size(); i = endOfName(list, i)) {
      if (!carries(list, i)) return false;
    }
    return true;
  }
  // Whether the key of the name that starts at `list[i]` carries its one value as it is.
  bool carries(const CAttributeList& list, std::size_t i) const {
    const CAttribute& property = list[i];
    const bool alone = firstOfName(list, i) && endOfName(list, i) == i + 1;
    // A repeated name, a category or a value without a type does not fit one data element. The
    // last test wants a real under a double key and anything else under a string key. The result
    // of find is used unchecked, so the list must have gone through note before.
    return alone && property.category.empty() && property.data.type() != CData::kTypeNone &&
           (property.data.type() == CData::kTypeReal) == find(property.name)->real;
  }
  std::vector<CKey>& all() noexcept { return keys_; }
  const std::vector<CKey>& all() const noexcept { return keys_; }

private:
  std::vector<CKey> keys_;
  std::unordered_map<std::string, std::size_t> index_;
};

// The texts of pieces, kept from one piece to the next: a fresh block of
// megabytes for each would cost its page faults, and handing it back to the
// system a pause of every thread of the process.
class CPieceTexts {
public:
  std::string take() {
    // Pieces can be formatted on several threads while emit gives texts back, so both ends lock.
    const std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) return {};
    std::string text = std::move(free_.back());
    free_.pop_back();
    // Drops the old characters; the capacity stays in practice, which is what the reuse lives on.
    text.clear();
    return text;
  }
  void give(std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(text));
  }

private:
  std::mutex mutex_;
  std::vector<std::string> free_;
};

// Serves one write: the key counter, the flags and the id tables start empty and are filled once.
// The network, the stream and the pool are held by reference and must outlive it.
class CGraphmlDocument {
public:
  CGraphmlDocument(const CNetwork& network, std::ostream& out, CWorkerPool& pool)
      : network_(network), out_(out), pool_(pool) {
    // The slack above the block lets the line that crosses the limit usually fit without the
    // buffer growing.
    buffer_.reserve(kWriteBlock + 4096);
  }

  // The order matters. planKeys sets the flags that writeKeys and edgedefault go by, planNodeIds
  // fills the ids that nodes and edges share, and writeKeys gives out the key ids that the data
  // elements name.
  void write() {
    planKeys();
    planNodeIds();
    put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    line();
    put("<graphml xmlns=\"");
    put(kGraphmlNamespace);
    put("\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"");
    put(kGraphmlNamespace);
    put(" http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">");
    line();
    writeKeys();
    put("<graph");
    if (!network_.id.empty()) {
      put(" id=\"");
      text(network_.id);
      put("\"");
    }
    put(" edgedefault=\"");
    // A mixture of graphs, or no graph at all, says directed. In a mixture each edge carries its
    // own flag as well.
    put(allUndirected_ ? "undirected" : "directed");
    put("\">");
    line();
    writeGraphData();
    writeNodes();
    for (const CGraph& graph : network_.graphs) writeEdges(graph);
    put("</graph>");
    line();
    put("</graphml>");
    line();
    handOn();
    out_.flush();
  }

private:
  void put(std::string_view text) { buffer_.append(text); }
  void text(std::string_view value) { appendGraphmlText(buffer_, value); }
  void line() {
    buffer_.append(kLineEnd);
    // put and text do not check the size, so the buffer may pass the block by the length of a
    // line.
    if (buffer_.size() >= kWriteBlock) handOn();
  }
  void handOn() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }
  // A piece's text, after what the buffer holds; the text goes back to the
  // pieces.
  void emit(std::string& piece) {
    // Short pieces gather in the buffer, which spares small writes. A long one skips that copy,
    // but the buffer has to go out first or its bytes would land behind the piece.
    if (piece.size() < kWriteBlock / 16) {
      buffer_.append(piece);
      if (buffer_.size() >= kWriteBlock) handOn();
    } else {
      handOn();
      out_.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    texts_.give(piece);
  }

  // Notes edge, node and network properties in the three key tables, then goes over nodes and
  // edges again to see which values their keys fail to carry.
  void planKeys() {
    bool anyUndirected = false;
    bool anyDirected = false;
    for (const CGraph& graph : network_.graphs) {
      (graph.undirected() ? anyUndirected : anyDirected) = true;
      for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
        for (const auto& entry : graph.row(row)) edgeKeys_.note(entry.edge().attributes());
      }
    }
    allUndirected_ = anyUndirected && !anyDirected;
    mixedDirections_ = anyUndirected && anyDirected;
    for (const CNodeSet& set : network_.nodeSets) {
      for (const CNode& node : set.nodes()) {
        if (!node.title().empty()) anyTitle_ = true;
        nodeKeys_.note(node.properties());
      }
    }
    graphKeys_.note(network_.properties);
    // The extras keys, where some value has no key that carries it exactly.
    for (const CNodeSet& set : network_.nodeSets) {
      for (const CNode& node : set.nodes()) {
        // Needs a pass of its own: a later node can still turn a key into a string key, and a real
        // noted earlier then no longer fits. The flag must be set wherever properties() will find
        // extras, or their data would name a key that is not declared.
        if (!node.measures().empty() || !nodeKeys_.carriesAll(node.properties())) nodeExtras_ = true;
      }
    }
    // Without a single edge property there is nothing to miss, and the second walk over the edges
    // is spared.
    if (!edgeKeys_.all().empty()) {
      for (const CGraph& graph : network_.graphs) {
        for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
          for (const auto& entry : graph.row(row)) {
            if (!edgeKeys_.carriesAll(entry.edge().attributes())) edgeExtras_ = true;
          }
        }
      }
    }
  }

  void writeKey(std::string& id, std::string_view domain, std::string_view name, std::string_view type) {
    // One counter serves nodes, edges and the graph, so the ids run d0, d1, d2 through the
    // document and none comes twice.
    id = "d" + intToText(keyCount_++);
    put("<key id=\"");
    put(id);
    put("\" for=\"");
    put(domain);
    put("\" attr.name=\"");
    text(name);
    put("\" attr.type=\"");
    put(type);
    put("\"/>");
    line();
  }
  // Our key for `role`, named so that no property's key shares its name.
  void writeRoleKey(std::string& id, std::string_view domain, std::string_view role, std::string_view type,
                    const CKeys& properties) {
    writeKey(id, domain, graphmlRoleKeyName(role, properties.has(role)), type);
  }
  void writePropertyKeys(CKeys& keys, std::string_view domain) {
    // The id is stored in the key itself, where the data elements later find it by name.
    for (CKey& key : keys.all())
      writeKey(key.id, domain, graphmlPropertyKeyName(key.name), key.real ? "double" : "string");
  }

  // The order of the calls fixes the numbers, and a key left out takes none: without titles and
  // node properties the weight key is d2, after type and name. The id of a key left out stays
  // empty, so its data must be left out too, as formatNode does for titles.
  void writeKeys() {
    writeRoleKey(typeKey_, "node", kGraphmlTypeKey, "string", nodeKeys_);
    writeRoleKey(nameKey_, "node", kGraphmlNameKey, "string", nodeKeys_);
    if (anyTitle_) writeRoleKey(titleKey_, "node", kGraphmlTitleKey, "string", nodeKeys_);
    writePropertyKeys(nodeKeys_, "node");
    if (nodeExtras_) writeKey(nodeExtrasKey_, "node", kGraphmlNodeExtrasKey, "string");
    writeRoleKey(weightKey_, "edge", kGraphmlWeightKey, "double", edgeKeys_);
    writeRoleKey(graphKey_, "edge", kGraphmlGraphKey, "string", edgeKeys_);
    if (mixedDirections_) writeRoleKey(directedKey_, "edge", kGraphmlDirectedKey, "boolean", edgeKeys_);
    writePropertyKeys(edgeKeys_, "edge");
    if (edgeExtras_) writeKey(edgeExtrasKey_, "edge", kGraphmlEdgeExtrasKey, "string");
    if (!network_.timePeriod.empty())
      writeRoleKey(timePeriodKey_, "graph", kGraphmlTimePeriodKey, "string", graphKeys_);
    writePropertyKeys(graphKeys_, "graph");
    // Declared without a condition, because writeGraphData writes its data for every network.
    writeKey(networkExtrasKey_, "graph", kGraphmlNetworkExtrasKey, "string");
  }

  static void data(std::string& out, std::string_view key, std::string_view value) {
    out.append("<data key=\"");
    out.append(key);
    out.append("\">");
    appendGraphmlText(out, value);
    out.append("</data>");
  }
  static void data(std::string& out, std::string_view key, const CData& value) {
    double real = 0;
    // What getReal does not yield goes as text through the overload above, which escapes it.
    if (!value.getReal(0, real)) return data(out, key, value.valueText(0));
    out.append("<data key=\"");
    out.append(key);
    out.append("\">");
    appendGraphmlReal(out, real);
    out.append("</data>");
  }

  // The first value of each name under its key; what the keys do not carry
  // exactly, and the measures, under `extrasKey`.
  static void properties(std::string& out, const CAttributeList& list, const CKeys& keys, std::string_view extrasKey,
                         const CMeasureList* measures = nullptr) {
    CGraphmlExtrasText extras;
    for (std::size_t i = 0; i < list.size();) {
      const std::size_t end = endOfName(list, i);
      data(out, keys.find(list[i].name)->id, list[i].data);
      // For a name with two values the data element holds the first and the extras hold both, so
      // the extras have the whole group in its order.
      if (!keys.carries(list, i)) {
        for (std::size_t k = i; k < end; ++k) extras.property(list[k]);
      }
      i = end;
    }
    if (measures != nullptr) {
      for (const CAttributeMeasure& measure : *measures) extras.measure(measure);
    }
    if (!extras.empty()) data(out, extrasKey, extras.text());
  }

  void writeGraphData() {
    if (!network_.timePeriod.empty()) {
      data(buffer_, timePeriodKey_, network_.timePeriod);
      line();
    }
    // One line end follows the whole group, so an empty list would leave a blank line.
    if (!network_.properties.empty()) {
      const CAttributeList& list = network_.properties;
      for (std::size_t i = 0; i < list.size(); i = endOfName(list, i))
        data(buffer_, graphKeys_.find(list[i].name)->id, list[i].data);
      line();
    }
    data(buffer_, networkExtrasKey_, networkExtras());
    line();
  }

  // The network's measures and the properties its keys do not carry, its
  // node sets, and its graphs with theirs.
  std::string networkExtras() const {
    CGraphmlExtrasText extras;
    const CAttributeList& list = network_.properties;
    for (std::size_t i = 0; i < list.size();) {
      const std::size_t end = endOfName(list, i);
      // Asks about the first entry of the group at each step, so either all values of the name go
      // in or none.
      for (std::size_t k = i; k < end && !graphKeys_.carries(list, i); ++k) extras.property(list[k]);
      i = end;
    }
    for (const CAttributeMeasure& measure : network_.measures) extras.measure(measure);
    for (const CNodeSet& set : network_.nodeSets) extras.nodeSet(set.key);
    for (const CGraph& graph : network_.graphs) {
      // The graph's properties and measures come right after its entry, and nothing but this order
      // links them to it. They go in whole, since graphKeys_ covers the network's properties and
      // not these.
      extras.graph(graph.descriptor, graph.undirected());
      for (const CAttribute& property : graph.properties) extras.property(property);
      for (const CAttributeMeasure& measure : graph.measures) extras.measure(measure);
    }
    return extras.text();
  }

  // The ids of the document's nodes, unique across node sets.
  void planNodeIds() {
    if (!anyNodeIdRepeated(network_)) {
      for (const CNodeSet& set : network_.nodeSets) {
        CFileIds& ids = fileIds_.emplace_back();
        ids.reserve(static_cast<std::size_t>(set.nodeCount()));
        for (const CNode& node : set.nodes()) ids.add(node.id());
      }
      return;
    }
    // Counts over all node sets before any id is chosen, because a use in a later set already
    // changes how the first one is written. The keys are views, not copies.
    std::unordered_map<std::string_view, std::int32_t> uses;
    std::size_t nodeCount = 0;
    for (const CNodeSet& set : network_.nodeSets) nodeCount += static_cast<std::size_t>(set.nodeCount());
    uses.reserve(nodeCount);
    for (const CNodeSet& set : network_.nodeSets) {
      for (const CNode& node : set.nodes()) ++uses[node.id()];
    }
    std::unordered_set<std::string> taken;
    for (const CNodeSet& set : network_.nodeSets) {
      CFileIds& ids = fileIds_.emplace_back();
      ids.reserve(static_cast<std::size_t>(set.nodeCount()));
      for (std::int32_t i = 0; i < set.nodeCount(); ++i) {
        const std::string_view id = set.node(i).id();
        // An id used once stays as it is; the others get their type in front.
        std::string chosen = uses[id] == 1 ? std::string(id) : set.typeName() + ":" + std::string(id);
        // insert fails while the name is taken, and the number rises until one is free: two agents
        // called x become agent:x and agent:x#2. This also catches an id used once that equals a
        // qualified one given earlier.
        for (std::int32_t k = 2; !taken.insert(chosen).second; ++k) {
          chosen = set.typeName() + ":" + std::string(id) + "#" + intToText(k);
        }
        ids.add(chosen);
      }
    }
  }

  // Compares addresses, so the set has to be an element of network_.nodeSets. The index serves for
  // fileIds_, which planNodeIds fills in the same order.
  std::size_t setIndexOf(const CNodeSet* set) const {
    for (std::size_t k = 0; k < network_.nodeSets.size(); ++k) {
      if (&network_.nodeSets[k] == set) return k;
    }
    return network_.nodeSets.size();
  }

  void writeNodes() {
    CWorkerPool& pool = pool_;
    for (std::size_t k = 0; k < network_.nodeSets.size(); ++k) {
      const CNodeSet& set = network_.nodeSets[k];
      std::string typeData;
      // Escaped once for the set and copied into each of its nodes.
      appendGraphmlText(typeData, set.typeName());
      const std::int32_t count = set.nodeCount();
      // Rounds up: 8192 nodes make one piece, 8193 make two and an empty set makes none. The first
      // lambda may run for several pieces at once and changes nothing shared but texts_, which
      // locks. The second receives the texts in order and may touch the buffer.
      pool.produceInOrder<std::string>(
          static_cast<std::size_t>((count + kNodesPerPiece - 1) / kNodesPerPiece),
          [&](std::size_t piece) {
            const auto begin = static_cast<std::int32_t>(piece) * kNodesPerPiece;
            // With 10000 nodes, piece 1 covers 8192 up to 10000.
            const std::int32_t end = std::min(count, begin + kNodesPerPiece);
            std::string out = texts_.take();
            for (std::int32_t i = begin; i < end; ++i) formatNode(out, set, fileIds_[k][i], typeData, i);
            return out;
          },
          [&](std::size_t, std::string& text) { emit(text); });
    }
  }

  void formatNode(std::string& out, const CNodeSet& set, std::string_view fileId, std::string_view typeData,
                  std::int32_t i) const {
    const CNode& node = set.node(i);
    out.append("<node id=\"");
    out.append(fileId);
    out.append("\"><data key=\"");
    out.append(typeKey_);
    out.append("\">");
    out.append(typeData);
    out.append("</data>");
    // Keeps the node's own id, as fileId may have been qualified.
    data(out, nameKey_, node.id());
    if (anyTitle_ && !node.title().empty()) data(out, titleKey_, node.title());
    properties(out, node.properties(), nodeKeys_, nodeExtrasKey_, &node.measures());
    out.append("</node>");
    out.append(kLineEnd);
  }

  void writeEdges(const CGraph& graph) {
    const CNodeSet* rows = network_.findNodeSet(graph.descriptor.source);
    const CNodeSet* columns = network_.findNodeSet(graph.descriptor.target);
    const auto mismatch = [&] {
      return nsp_exception("The graph " + graph.descriptor.fullText() + " does not match the sizes of its node sets.");
    };
    // A graph may have fewer rows than its node set has nodes, but not more. Columns are checked
    // entry by entry in formatEdges.
    if (rows == nullptr || columns == nullptr || graph.rowCount() > rows->nodeCount()) throw mismatch();
    const CFileIds& rowIds = fileIds_[setIndexOf(rows)];
    const CFileIds& columnIds = fileIds_[setIndexOf(columns)];
    const bool halfOnly = graph.undirected() && graph.descriptor.isOneMode();

    // What every edge of the graph ends with, after its weight.
    std::string tail = "</data><data key=\"" + graphKey_ + "\">";
    appendGraphmlText(tail, graph.descriptor.id);
    tail += "</data>";
    if (mixedDirections_) {
      tail += "<data key=\"" + directedKey_ + "\">" + (graph.undirected() ? "false" : "true") + "</data>";
    }

    // planKeys read every row, so that the pieces only read the graph.
    const std::vector<std::int32_t> cuts = graph.rowCuts(kEdgesPerPiece);
    struct CEdgeLines {
      std::string text;
      std::exception_ptr failure;  // raised once the lines before it are written
    };
    // The boundaries are one more than the pieces: piece p holds the rows from cuts[p] up to, not
    // including, cuts[p + 1].
    pool_.produceInOrder<CEdgeLines>(
        cuts.size() - 1,
        [&](std::size_t piece) {
          CEdgeLines lines{texts_.take(), nullptr};
          // The exception travels with the text instead of leaving the worker. Earlier pieces and
          // the edges before the failure are still written, and the failure raised is the first in
          // document order, as on one thread.
          try {
            formatEdges(lines.text, graph, *columns, rowIds, columnIds, halfOnly, tail, cuts[piece], cuts[piece + 1]);
          } catch (...) {
            lines.failure = std::current_exception();
          }
          return lines;
        },
        [&](std::size_t, CEdgeLines& lines) {
          emit(lines.text);
          if (lines.failure) std::rethrow_exception(lines.failure);
        });
  }

  // The edges of rows [begin, end) of `graph`, each ending with `tail`.
  void formatEdges(std::string& out, const CGraph& graph, const CNodeSet& columns, const CFileIds& rowIds,
                   const CFileIds& columnIds, bool halfOnly, std::string_view tail, std::int32_t begin,
                   std::int32_t end) const {
    const auto mismatch = [&] {
      return nsp_exception("The graph " + graph.descriptor.fullText() + " does not match the sizes of its node sets.");
    };
    const std::string weightStart = "\"><data key=\"" + weightKey_ + "\">";
    const std::string lineEnd = "</edge>" + std::string(kLineEnd);
    // An edge's start up to its target, built once a row and shared by the row's entries.
    std::string rowPart;
    std::string value;
    // The text of the last weight is kept and used again while the weight repeats.
    float lastValue = 0;
    bool haveValue = false;
    for (std::int32_t row = begin; row < end; ++row) {
      const auto& entries = graph.row(row);
      if (entries.empty()) continue;
      rowPart.assign("<edge source=\"");
      rowPart.append(rowIds[row]);
      rowPart.append("\" target=\"");
      for (const auto& entry : entries) {
        // Has to come before columnIds is indexed, as that lookup checks no range.
        if (entry.column < 0 || entry.column >= columns.nodeCount()) throw mismatch();
        const float weight = entry.edge().value;
        // A weight of 1 at both (1, 2) and (2, 1) gives one edge, from row 1. With 3 at (2, 0) and
        // 4 at (0, 2) neither is a mirror, and both are written.
        if (halfOnly && isMirrorEntry(graph, row, entry.column, weight)) continue;
        // Compares bits, not values: 0 and -0 are equal as floats though their signs differ, and a
        // NaN equals nothing, so it would be formatted anew each time.
        if (!haveValue || std::memcmp(&weight, &lastValue, sizeof weight) != 0) {
          value.clear();
          appendGraphmlReal(value, weight);
          lastValue = weight;
          haveValue = true;
        }
        const std::string_view target = columnIds[entry.column];
        const CAttributeList& attributes = entry.edge().attributes();
        // The exact number of bytes copied below. With attributes the line end is left out,
        // because it has to follow the properties.
        const std::size_t size = rowPart.size() + target.size() + weightStart.size() + value.size() + tail.size() +
                                 (attributes.empty() ? lineEnd.size() : 0);
        // At least doubling keeps the total copying in proportion to the text. With capacity
        // 10000, 9950 bytes used and 100 to come, it asks for the larger of 20000 and 14146.
        if (out.capacity() < out.size() + size) out.reserve(std::max(2 * out.capacity(), out.size() + size + 4096));
        const std::size_t at = out.size();
        out.resize(at + size);
        // Good until `out` grows again. properties() below appends to `out`, so p must not be used
        // after that call.
        char* p = out.data() + at;
        p = copyShortText(p, rowPart);
        p = copyShortText(p, target);
        p = copyShortText(p, weightStart);
        p = copyShortText(p, value);
        p = copyShortText(p, tail);
        if (attributes.empty()) {
          copyShortText(p, lineEnd);
        } else {
          properties(out, attributes, edgeKeys_, edgeExtrasKey_);
          out.append(lineEnd);
        }
      }
    }
  }

  const CNetwork& network_;
  std::ostream& out_;
  CWorkerPool& pool_;
  std::string buffer_;
  std::vector<CFileIds> fileIds_;  // by node set
  CPieceTexts texts_;
  CKeys nodeKeys_;
  CKeys edgeKeys_;
  CKeys graphKeys_;
  std::int64_t keyCount_ = 0;
  std::string typeKey_, nameKey_, titleKey_, weightKey_, graphKey_, directedKey_, timePeriodKey_;
  std::string nodeExtrasKey_, edgeExtrasKey_, networkExtrasKey_;
  bool anyTitle_ = false;
  bool nodeExtras_ = false;
  bool edgeExtras_ = false;
  bool allUndirected_ = false;
  bool mixedDirections_ = false;
};

}  // namespace

// Copies plain bytes in runs and stops at the first byte that needs a decision; `at` then moves
// past what was dealt with. `text` must not point into `out`, whose storage may move as it grows.
void appendGraphmlText(std::string& out, std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t run = at;
    while (run < text.size() && kByteClasses[static_cast<unsigned char>(text[run])] == kPlain) ++run;
    out.append(text.data() + at, run - at);
    if (run == text.size()) return;
    const char c = text[run];
    switch (kByteClasses[static_cast<unsigned char>(c)]) {
      case kSpecial:
        out.append(referenceOf(c));
        at = run + 1;
        break;
      case kControl:
        out.append(kXmlReplacement);
        at = run + 1;
        break;
      default: {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + run;
        const int length = utf8SequenceLength(bytes, text.size() - run);
        // One U+FFFD stands for the whole sequence: the three bytes of U+FFFE give a single
        // replacement.
        if (length > 0 && xmlCannotHold(utf8CodePoint(bytes, length))) {
          out.append(kXmlReplacement);
          at = run + static_cast<std::size_t>(length);
        } else if (length > 0) {
          out.append(text.data() + run, static_cast<std::size_t>(length));
          at = run + static_cast<std::size_t>(length);
        } else {
          // Writes the byte as a two-byte sequence: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
          // 0xA9. One byte is used up, so the next is judged afresh.
          const auto byte = static_cast<unsigned char>(c);
          out += static_cast<char>(0xC0 | (byte >> 6));
          out += static_cast<char>(0x80 | (byte & 0x3F));
          at = run + 1;
        }
      }
    }
  }
}

void writeGraphml(const CNetwork& network, std::ostream& out, CWorkerPool& pool) {
  CGraphmlDocument(network, out, pool).write();
}

void writeGraphmlFile(const CNetwork& network, const std::string& path, CWorkerPool& pool) {
  CAtomicFile file(path);
  if (!file.stream().good()) throw nsp_exception("Could not open file for writing: " + path);
  try {
    writeGraphml(network, file.stream(), pool);
  } catch (const nsp_exception&) {
    // Keeps its own message, such as the size mismatch from writeEdges, and leaves without
    // reaching commit.
    throw;
  } catch (const std::exception&) {
    // Other standard exceptions, running out of memory among them, become a failed stream, so the
    // caller gets the one error for a failed write.
    file.stream().setstate(std::ios::badbit);  // reported by commit()
  }
  file.commit();
}
