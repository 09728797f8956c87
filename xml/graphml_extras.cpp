/*
 * Carries what plain GraphML has no place for as lines of tab-separated fields, stored in
 * properties with reserved names. One half writes the lines and escapes names that would clash
 * with the reserved ones; the other parses them back and applies them to a network that has been
 * read. The network's own text comes first and settles the order of sets and graphs, then nodes
 * and edges get theirs. Writer and parser must agree on the kinds of line, the field counts and
 * the escapes.
 */
#include "xml/graphml_extras.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <unordered_set>
#include <vector>

#include "base/nsp_exception.h"
#include "base/text.h"

namespace {

// The role names from which graphmlKeyName() takes the prefix off. A role missing here would keep
// its prefix when read back.
constexpr std::string_view kRoles[] = {"type", "name", "title", "weight", "graph", "directed", "timePeriod"};

// Without a format argument, to_chars gives the shortest text that reads back to the same value of
// type T, whatever the locale. No float or double needs more than the 64 characters.
template <typename T>
void appendShortest(std::string& out, T value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// These words are written into the lines, and dataOf() accepts exactly the same three.
std::string_view kindOf(const CData& data) noexcept {
  switch (data.type()) {
    case CData::kTypeReal: return "real";
    case CData::kTypeText: return "text";
    default: return "none";
  }
}

nsp_exception unreadable(std::string_view line) {
  return nsp_exception("Invalid GraphML: Tabulink's data cannot be read at: " + std::string(line));
}

// The fields of one line, unescaped.
std::vector<std::string> fieldsOf(std::string_view line) {
  // Starting with one empty field means fields[0] exists for any line.
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c != '\\') {
      fields.back() += c;
    } else if (++i < line.size()) {
      const char escaped = line[i];
      // Undoes CGraphmlExtrasText::field(): the letters t, n and r stand for control characters,
      // and any other character, such as a second backslash, stands for itself. A lone backslash
      // at the end of the line is dropped.
      fields.back() += escaped == 't' ? '\t' : escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
    }
  }
  return fields;
}

CData dataOf(const std::string& kind, const std::string& value, std::string_view line) {
  if (kind == "text") return CData(value);
  if (kind == "none") return CData();
  double real = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), real);
  // The number must fill the whole value, so "1.5x" is refused, as is one beyond a double's range.
  // An unknown kind ends here too.
  if (kind != "real" || error != std::errc() || end != value.data() + value.size()) throw unreadable(line);
  return CData(real);
}

// Reads five fields from `at` on, unchecked; the callers test the size of the line first.
CGraphDescriptor descriptorOf(const std::vector<std::string>& fields, std::size_t at) {
  return CGraphDescriptor(CNodeSetKey(fields[at], fields[at + 1]), CNodeSetKey(fields[at + 2], fields[at + 3]),
                          fields[at + 4]);
}

// What one owner's lines say: its properties (every value of each name
// given) and its measures.
struct CItems {
  std::vector<CAttribute> properties;
  CMeasureList measures;
};

struct CGraphItems {
  CGraphDescriptor descriptor;
  bool undirected = false;
  CItems items;
};

// The order of sets and graphs is that of the lines, and applyStructure() gives the network the
// same order.
struct CNetworkItems {
  CItems own;
  std::vector<CNodeSetKey> sets;
  std::vector<CGraphItems> graphs;
};

// Reads `text` into `network`'s items; a node's or an edge's text holds no
// node sets or graphs, and passes null.
CItems readItems(std::string_view text, CNetworkItems* network) {
  // Order carries meaning: property and measure lines belong to the last graph line above them, or
  // to the owner if there is none, and an input line belongs to the last measure. A line of
  // unknown kind or wrong field count throws.
  CItems own;
  CItems* current = &own;
  while (!text.empty()) {
    // The last line may lack its newline: find() then gives npos and min() cuts it to the size.
    // For "ab" the line is two characters long and remove_prefix takes two, not three.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty()) continue;
    const std::vector<std::string> fields = fieldsOf(line);
    const std::string& kind = fields[0];
    if (kind == "property" && fields.size() == 5) {
      CAttribute property(fields[1], dataOf(fields[3], fields[4], line));
      property.category = fields[2];
      current->properties.push_back(std::move(property));
    } else if (kind == "measure" && fields.size() == 4) {
      current->measures.emplace_back(fields[1], CDescriptorSet{}, dataOf(fields[2], fields[3], line));
    } else if (kind == "input" && fields.size() == 6 && !current->measures.empty()) {
      current->measures.back().inputs.insert(descriptorOf(fields, 1));
    } else if (kind == "nodeset" && fields.size() == 3 && network != nullptr) {
      network->sets.emplace_back(fields[1], fields[2]);
    } else if (kind == "graph" && fields.size() == 7 && network != nullptr) {
      CGraphItems& graph = network->graphs.emplace_back();
      graph.descriptor = descriptorOf(fields, 1);
      graph.undirected = fields[6] == "undirected";
      // Adding a graph may move the earlier ones in the vector, so `current` is set anew right
      // after each addition and never points to an older element for longer.
      current = &graph.items;
    } else {
      throw unreadable(line);
    }
  }
  // When a network is passed the items end up in network->own, and the return value is of use only
  // to callers that pass null.
  if (network != nullptr) network->own = std::move(own);
  return own;
}

// Takes off one prefix, and only where two stand in a row, which is the form
// graphmlPropertyKeyName() gives to a name that itself starts with the prefix. A single prefix is
// left alone.
std::string_view unescapedName(std::string_view name) noexcept {
  if (name.starts_with(kGraphmlOwnPrefix) && name.substr(kGraphmlOwnPrefix.size()).starts_with(kGraphmlOwnPrefix)) {
    name.remove_prefix(kGraphmlOwnPrefix.size());
  }
  return name;
}

// `list` without the extras of `key`, its escaped names unescaped, and
// `replacements` in place of the properties of their names.
void replaceProperties(CAttributeList& list, std::string_view key, std::vector<CAttribute>& replacements) {
  std::unordered_set<std::string> replaced;
  for (const CAttribute& property : replacements) replaced.insert(property.name);
  CAttributeList kept;
  for (const CAttribute& property : list) {
    if (property.name == key) continue;
    CAttribute copy = property;
    copy.name = std::string(unescapedName(property.name));
    // Names are compared after unescaping, because the replacements carry the plain names.
    // Replaced properties thus move behind those that were kept.
    if (replaced.count(copy.name) == 0) addProperty(kept, std::move(copy));
  }
  for (CAttribute& property : replacements) addProperty(kept, std::move(property));
  list = std::move(kept);
}

// Whether a node's or an edge's list holds extras or an escaped name.
bool hasOwnNames(const CAttributeList& list) {
  return std::any_of(list.begin(), list.end(),
                     [](const CAttribute& property) { return property.name.starts_with(kGraphmlOwnPrefix); });
}

// Applies the extras in `list` (under `key`) to it, the measures to `measures`.
void applyToList(CAttributeList& list, std::string_view key, CMeasureList* measures) {
  CItems items;
  for (const CAttribute& property : list) {
    // The text is parsed completely before the list is rebuilt. Should the key occur twice, the
    // last text counts.
    if (property.name == key) items = readItems(property.data.valueText(0), nullptr);
  }
  replaceProperties(list, key, items.properties);
  if (measures != nullptr) {
    for (CAttributeMeasure& measure : items.measures) measures->push_back(std::move(measure));
  }
}

void applyToNodes(CNetwork& network) {
  for (CNodeSet& set : network.nodeSets) {
    for (std::int32_t i = 0; i < set.nodeCount(); ++i) {
      // Looking first means that nodes without extras, or names to unescape, are never opened for
      // editing.
      if (!hasOwnNames(set.node(i).properties())) continue;
      CNode& node = set.node(i);
      applyToList(node.editProperties(), kGraphmlNodeExtrasKey, &node.editMeasures());
    }
  }
}

void applyToEdges(CNetwork& network) {
  for (CGraph& graph : network.graphs) {
    // Changed edges are gathered first and written after the walk, since setEdge() works on the
    // very rows being iterated.
    std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, CGraph::Edge>> changed;
    for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
      for (const auto& entry : graph.row(row)) {
        if (!hasOwnNames(entry.edge().attributes())) continue;
        CGraph::Edge edge = entry.edge();
        applyToList(edge.mutableAttributes(), kGraphmlEdgeExtrasKey, nullptr);
        changed.push_back({{row, entry.column}, std::move(edge)});
      }
    }
    for (auto& [at, edge] : changed) graph.setEdge(at.first, at.second, std::move(edge));
  }
}

// The node sets and graphs in the order `items` names them, those it names
// that the edges did not make added.
void applyStructure(CNetwork& network, CNetworkItems& items) {
  std::deque<CNodeSet> sets;
  for (const CNodeSetKey& key : items.sets) {
    // Sets made from the nodes know only their type, so the name is filled in from the text for
    // old and new sets alike.
    network.addNodeSet(key, 0).key.name = key.name;
  }
  for (const CNodeSetKey& key : items.sets) {
    for (CNodeSet& set : network.nodeSets) {
      // Moving a set leaves its key in an unspecified state, so an emptied type marks it as taken.
      // The loop below relies on that mark to append just the sets that the text did not name.
      if (!set.key.type.empty() && typeEquals(set.key, key)) {
        sets.push_back(std::move(set));
        set.key.type.clear();  // taken
      }
    }
  }
  for (CNodeSet& set : network.nodeSets) {
    if (!set.key.type.empty()) sets.push_back(std::move(set));
  }
  network.nodeSets = std::move(sets);

  std::vector<CGraph*> order;
  for (CGraphItems& named : items.graphs) {
    // The pointers gathered in `order` must survive graphs added on later rounds. They do because
    // network.graphs is a deque, where growth at the end leaves the elements in place; a vector
    // would break this.
    CGraph* graph = network.findGraph(named.descriptor);
    if (graph == nullptr) {
      const CNodeSet* rows = network.findNodeSet(named.descriptor.source);
      const CNodeSet* columns = network.findNodeSet(named.descriptor.target);
      if (rows == nullptr || columns == nullptr)
        throw nsp_exception("Invalid GraphML: Tabulink's graph " + named.descriptor.fullText() +
                            " names no node set of the document");
      graph = &network.addGraph(named.descriptor, rows->nodeCount(), columns->nodeCount());
      // The direction in the text is used for graphs made here, which have no edges to tell it.
      // Graphs found in the network keep the one they were read with.
      graph->setUndirected(named.undirected);
    }
    graph->descriptor.source.name = named.descriptor.source.name;
    graph->descriptor.target.name = named.descriptor.target.name;
    for (CAttribute& property : named.items.properties) addProperty(graph->properties, std::move(property));
    for (CAttributeMeasure& measure : named.items.measures) graph->measures.push_back(std::move(measure));
    order.push_back(graph);
  }
  std::deque<CGraph> graphs;
  for (CGraph* graph : order) graphs.push_back(std::move(*graph));
  for (CGraph& graph : network.graphs) {
    // The test compares addresses and not contents, as the graphs in `order` have already been
    // moved from by now.
    if (std::find(order.begin(), order.end(), &graph) == order.end()) graphs.push_back(std::move(graph));
  }
  network.graphs = std::move(graphs);
}

}  // namespace

void appendGraphmlReal(std::string& out, double value) { appendShortest(out, value); }
void appendGraphmlReal(std::string& out, float value) {
  // Readers take the text as a double first; for a very few floats (7.038531e-26)
  // that double rounds to the float's neighbour, and the double's text is written.
  const std::size_t at = out.size();
  appendShortest(out, value);
  double read = 0;
  std::from_chars(out.data() + at, out.data() + out.size(), read);
  // NaN differs from everything, itself included, so without isfinite() it would be written a
  // second time by way of double.
  if (static_cast<float>(read) != value && std::isfinite(value)) {
    out.resize(at);
    appendShortest(out, static_cast<double>(value));
  }
}

// A name that starts with the prefix gets a second one, so that it cannot be taken for one of the
// reserved keys. unescapedName() takes it off again.
std::string graphmlPropertyKeyName(std::string_view property) {
  if (!property.starts_with(kGraphmlOwnPrefix)) return std::string(property);
  return std::string(kGraphmlOwnPrefix) + std::string(property);
}

// `taken` says that a property already uses the role's plain name; the prefix then keeps the two
// keys apart.
std::string graphmlRoleKeyName(std::string_view role, bool taken) {
  return taken ? std::string(kGraphmlOwnPrefix) + std::string(role) : std::string(role);
}

// Each field brings its own leading tab, so a line starts with its bare kind. Escaping tabs and
// line ends keeps a text with such characters within one field and one line, which the field
// counts in readItems() depend on.
void CGraphmlExtrasText::field(std::string_view text) {
  text_ += '\t';
  for (const char c : text) {
    switch (c) {
      case '\\': text_ += "\\\\"; break;
      case '\t': text_ += "\\t"; break;
      case '\n': text_ += "\\n"; break;
      case '\r': text_ += "\\r"; break;
      default: text_ += c;
    }
  }
}

// Always adds two fields, the kind and the value, even for empty data, so that the field count of
// a line does not vary.
void CGraphmlExtrasText::value(const CData& data) {
  field(kindOf(data));
  double real = 0;
  if (data.getReal(0, real)) {
    text_ += '\t';
    appendGraphmlReal(text_, real);
  } else {
    field(data.valueText(0));
  }
}

void CGraphmlExtrasText::descriptor(const CGraphDescriptor& descriptor) {
  field(descriptor.source.type);
  field(descriptor.source.name);
  field(descriptor.target.type);
  field(descriptor.target.name);
  field(descriptor.id);
}

void CGraphmlExtrasText::property(const CAttribute& property) {
  text_ += "property";
  field(property.name);
  field(property.category);
  value(property.data);
  text_ += '\n';
}

// The input lines must follow their measure directly, because the parser attaches them to the last
// measure it has read.
void CGraphmlExtrasText::measure(const CAttributeMeasure& measure) {
  text_ += "measure";
  field(measure.name);
  value(measure.value);
  text_ += '\n';
  for (const CGraphDescriptor& input : measure.inputs) {
    text_ += "input";
    descriptor(input);
    text_ += '\n';
  }
}

void CGraphmlExtrasText::nodeSet(const CNodeSetKey& key) {
  text_ += "nodeset";
  field(key.type);
  field(key.name);
  text_ += '\n';
}

// Property and measure lines written after this one belong to this graph, so the network's own
// must come before the first graph.
void CGraphmlExtrasText::graph(const CGraphDescriptor& graph, bool undirected) {
  text_ += "graph";
  descriptor(graph);
  field(undirected ? "undirected" : "directed");
  text_ += '\n';
}

std::string networkStructureText(const CNetwork& network) {
  CGraphmlExtrasText structure;
  for (const CNodeSet& set : network.nodeSets) structure.nodeSet(set.key);
  for (const CGraph& graph : network.graphs) structure.graph(graph.descriptor, graph.undirected());
  return structure.text();
}

// Strips the prefix from role names only. An escaped property name has two prefixes, so what
// remains after the first is not a role and the name is returned whole, for unescapedName() to
// handle later.
std::string graphmlKeyName(std::string_view attrName) {
  if (attrName.starts_with(kGraphmlOwnPrefix)) {
    const std::string_view rest = attrName.substr(kGraphmlOwnPrefix.size());
    if (std::find(std::begin(kRoles), std::end(kRoles), rest) != std::end(kRoles)) return std::string(rest);
  }
  return std::string(attrName);
}

// The network extras property is the mark. applyGraphmlExtras() removes it, so the answer is good
// only before that call.
bool isOwnGraphml(const CNetwork& network) {
  return std::any_of(network.properties.begin(), network.properties.end(),
                     [](const CAttribute& property) { return property.name == kGraphmlNetworkExtrasKey; });
}

// If "Ann" is taken, a node with the file id "n7" becomes "n7" when that is free in the set.
// Otherwise "Ann#2", "Ann#3" and so on are tried; the loop ends because a set holds finitely many
// ids.
std::string graphmlDistinctNodeId(const CNodeSet& set, std::string_view name, std::string_view fileId) {
  if (fileId != name && set.findNode(fileId) < 0) return std::string(fileId);
  for (std::int64_t k = 2;; ++k) {
    std::string id = std::string(name) + "#" + intToText(k);
    if (set.findNode(id) < 0) return id;
  }
}

// Lets another format use the same text: it is stored under the GraphML key and takes the usual
// path. A failure there would speak of GraphML, so that opening is cut off and the given format
// named instead.
void applyNetworkExtras(CNetwork& network, std::string text, std::string_view format) {
  addProperty(network.properties, std::string(kGraphmlNetworkExtrasKey), CData(std::move(text)));
  try {
    applyGraphmlExtras(network);
  } catch (const nsp_exception& failure) {
    constexpr std::string_view kOwn = "Invalid GraphML: ";
    std::string_view reason = failure.what();
    if (reason.starts_with(kOwn)) reason.remove_prefix(kOwn.size());
    throw nsp_exception("Invalid " + std::string(format) + ": " + std::string(reason));
  }
}

// Does nothing without the mark, so a second call has no effect. The properties are replaced only
// after the loop over them, since replaceProperties() assigns a new list.
void applyGraphmlExtras(CNetwork& network) {
  if (!isOwnGraphml(network)) return;
  CNetworkItems items;
  for (const CAttribute& property : network.properties) {
    if (property.name == kGraphmlNetworkExtrasKey) readItems(property.data.valueText(0), &items);
  }
  replaceProperties(network.properties, kGraphmlNetworkExtrasKey, items.own.properties);
  for (CAttributeMeasure& measure : items.own.measures) network.measures.push_back(std::move(measure));
  applyStructure(network, items);
  applyToNodes(network);
  applyToEdges(network);
}
