#include "xml/graphml_reader.h"

#include <expat.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/nsp_exception.h"
#include "base/text.h"
#include "xml/graphml_format.h"

namespace {

constexpr std::size_t kReadBlock = 1 << 20;
constexpr char kNamespaceSeparator = ' ';

// What a key means to the reader, per domain it applies to.
enum class Role : std::uint8_t {
  kNone,  // not for this domain
  kIgnored,
  kType,
  kName,
  kTitle,
  kNodeProperty,
  kWeight,
  kGraph,
  kDirected,
  kEdgeAttribute,
  kTimePeriod,
  kGraphProperty,
};

struct CKey {
  std::string name;
  bool numeric = false;
  Role nodeRole = Role::kNone;
  Role edgeRole = Role::kNone;
  Role graphRole = Role::kNone;
  std::optional<std::string> defaultValue;
};

struct CStringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

template <typename V>
using CTextMap = std::unordered_map<std::string, V, CStringHash, std::equal_to<>>;

// A node of the network: its set's position and its index.
struct CNodeRef {
  std::uint32_t set;
  std::int32_t index;
};

// What one <edge> said, kept until its endpoints are known.
struct CEdgeRecord {
  std::string source;
  std::string target;
  std::uint64_t line = 0;
  std::optional<bool> directed;  // the element's own attribute
  std::optional<bool> directedData;
  bool hasWeight = false;
  std::string weight;
  bool hasGraph = false;
  std::string graph;
  std::vector<CAttribute> attributes;
};

enum class Element : std::uint8_t { kGraphml, kKey, kDefault, kGraph, kNode, kEdge, kData, kOther, kSkipped };

bool numericType(std::string_view type) noexcept {
  return type == "int" || type == "long" || type == "float" || type == "double";
}

std::optional<double> numberOf(std::string_view text) noexcept {
  const std::string_view trimmedText = trimmedView(text, " \t\r\n");
  double value = 0;
  const auto [end, error] = std::from_chars(trimmedText.data(), trimmedText.data() + trimmedText.size(), value);
  if (error != std::errc() || end != trimmedText.data() + trimmedText.size() || trimmedText.empty()) {
    return std::nullopt;
  }
  return value;
}

std::optional<bool> booleanOf(std::string_view text) noexcept {
  const std::string_view word = trimmedView(text, " \t\r\n");
  if (word == "true" || word == "1") return true;
  if (word == "false" || word == "0") return false;
  return std::nullopt;
}

class CGraphmlReader {
public:
  CGraphmlReader(std::string_view graphId) : wanted_(graphId) {
    parser_ = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
    if (parser_ == nullptr) throw nsp_exception("Not enough memory for the GraphML reader");
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &CGraphmlReader::onStart, &CGraphmlReader::onEnd);
    XML_SetCharacterDataHandler(parser_, &CGraphmlReader::onText);
  }
  ~CGraphmlReader() { XML_ParserFree(parser_); }
  CGraphmlReader(const CGraphmlReader&) = delete;
  CGraphmlReader& operator=(const CGraphmlReader&) = delete;

  // Parses `size` bytes at the parser's buffer; `last` for the final call.
  template <typename Fill>
  void parse(Fill&& fill) {
    for (;;) {
      void* buffer = XML_GetBuffer(parser_, static_cast<int>(kReadBlock));
      if (buffer == nullptr) throw nsp_exception("Not enough memory for the GraphML reader");
      const std::size_t size = fill(static_cast<char*>(buffer), kReadBlock);
      const bool last = size == 0;
      if (XML_ParseBuffer(parser_, static_cast<int>(size), last) == XML_STATUS_ERROR) {
        if (failure_) throw *failure_;
        throw invalid(std::string(XML_ErrorString(XML_GetErrorCode(parser_))));
      }
      if (last) break;
    }
    finish();
  }

  CNetwork& network() noexcept { return network_; }
  bool matched() const noexcept { return matched_; }

private:
  nsp_exception invalid(const std::string& reason) const { return invalidAt(line(), reason); }
  static nsp_exception invalidAt(std::uint64_t line, const std::string& reason) {
    return nsp_exception("Invalid GraphML at line " + intToText(static_cast<std::int64_t>(line)) + ": " + reason);
  }
  std::uint64_t line() const { return XML_GetCurrentLineNumber(parser_); }

  // Expat is C: nothing may be thrown through it. A failure stops the parse
  // and is raised once XML_ParseBuffer returns.
  template <typename Work>
  static void guarded(void* self, Work&& work) {
    auto& reader = *static_cast<CGraphmlReader*>(self);
    if (reader.failure_) return;
    try {
      work(reader);
    } catch (const nsp_exception& failure) {
      reader.failure_ = failure;
      XML_StopParser(reader.parser_, XML_FALSE);
    } catch (const std::bad_alloc&) {
      reader.failure_ = nsp_exception("Not enough memory for the GraphML file");
      XML_StopParser(reader.parser_, XML_FALSE);
    }
  }
  static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    guarded(self, [&](CGraphmlReader& reader) { reader.start(name, attributes); });
  }
  static void XMLCALL onEnd(void* self, const XML_Char*) {
    guarded(self, [&](CGraphmlReader& reader) { reader.end(); });
  }
  static void XMLCALL onText(void* self, const XML_Char* text, int length) {
    auto& reader = *static_cast<CGraphmlReader*>(self);
    if (reader.collecting_) reader.text_.append(text, static_cast<std::size_t>(length));
  }

  // The local name of a GraphML element; empty for one of another namespace.
  static std::string_view graphmlName(std::string_view name) noexcept {
    const std::size_t separator = name.rfind(kNamespaceSeparator);
    if (separator == std::string_view::npos) return name;
    return name.substr(0, separator) == kGraphmlNamespace ? name.substr(separator + 1) : std::string_view();
  }

  static const char* attribute(const XML_Char** attributes, std::string_view name) noexcept {
    for (const XML_Char** at = attributes; *at != nullptr; at += 2) {
      if (name == at[0]) return at[1];
    }
    return nullptr;
  }

  Element parent() const noexcept { return stack_.empty() ? Element::kOther : stack_.back(); }

  void start(std::string_view fullName, const XML_Char** attributes) {
    const std::string_view name = graphmlName(fullName);
    if (stack_.empty()) {
      if (name != "graphml") throw invalid("the root element is " + std::string(fullName) + ", not graphml");
      stack_.push_back(Element::kGraphml);
      return;
    }
    const Element outer = parent();
    if (outer == Element::kSkipped || outer == Element::kData) {
      // A skipped graph's content, or data whose content is further XML.
      if (outer == Element::kData) structuredData_ = true;
      stack_.push_back(Element::kSkipped);
      return;
    }
    if (name == "key" && outer == Element::kGraphml) {
      push(Element::kKey);
      readKey(attributes);
      return;
    }
    if (name == "default" && outer == Element::kKey) {
      push(Element::kDefault);
      collect();
      return;
    }
    if (name == "graph") return readGraph(outer, attributes);
    if (name == "node" && outer == Element::kGraph) {
      push(Element::kNode);
      readNode(attributes);
      return;
    }
    if (name == "edge" && outer == Element::kGraph) {
      push(Element::kEdge);
      readEdge(attributes);
      return;
    }
    if (name == "hyperedge") throw invalid("a hyperedge cannot be read; Tabulink's graphs join two nodes per edge");
    if (name == "data") return readData(attributes);
    push(Element::kOther);
  }

  void push(Element element) { stack_.push_back(element); }
  void collect() {
    text_.clear();
    collecting_ = true;
  }

  void end() {
    const Element element = stack_.back();
    stack_.pop_back();
    switch (element) {
      case Element::kDefault:
        keys_[currentKey_].defaultValue = text_;
        collecting_ = false;
        break;
      case Element::kNode: finishNode(); break;
      case Element::kEdge: finishEdge(); break;
      case Element::kData: finishData(); break;
      case Element::kGraph: inGraph_ = false; break;
      default: break;
    }
  }

  void readKey(const XML_Char** attributes) {
    const char* id = attribute(attributes, "id");
    if (id == nullptr) throw invalid("a key without an id");
    if (keyIndex_.find(std::string_view(id)) != keyIndex_.end()) {
      throw invalid("the key " + std::string(id) + " is declared twice");
    }
    CKey key;
    const char* attrName = attribute(attributes, "attr.name");
    const char* domain = attribute(attributes, "for");
    const char* type = attribute(attributes, "attr.type");
    const std::string_view forWhat = domain == nullptr ? "all" : domain;
    const std::string_view typeName = type == nullptr ? "string" : type;
    key.numeric = numericType(typeName);
    const bool ignored = attrName == nullptr && attribute(attributes, "yfiles.type") != nullptr;
    key.name = attrName != nullptr ? attrName : id;
    const bool all = forWhat == "all";
    if (all || forWhat == "node") key.nodeRole = ignored ? Role::kIgnored : nodeRoleOf(key, typeName);
    if (all || forWhat == "edge") key.edgeRole = ignored ? Role::kIgnored : edgeRoleOf(key, typeName);
    if (all || forWhat == "graph") {
      key.graphRole = ignored ? Role::kIgnored : key.name == kGraphmlTimePeriodKey ? Role::kTimePeriod
                                                                                   : Role::kGraphProperty;
    }
    currentKey_ = keys_.size();
    keyIndex_.emplace(id, keys_.size());
    keys_.push_back(std::move(key));
  }

  // The first node key of each fixed name is the reader's; later ones are
  // properties like any other.
  Role nodeRoleOf(const CKey& key, std::string_view type) {
    const bool text = type == "string";
    if (text && key.name == kGraphmlTypeKey) return firstOf(haveTypeKey_, Role::kType, Role::kNodeProperty);
    if (text && key.name == kGraphmlNameKey) return firstOf(haveNameKey_, Role::kName, Role::kNodeProperty);
    if (text && key.name == kGraphmlTitleKey) return firstOf(haveTitleKey_, Role::kTitle, Role::kNodeProperty);
    return Role::kNodeProperty;
  }
  Role edgeRoleOf(const CKey& key, std::string_view type) {
    if (key.numeric && key.name == kGraphmlWeightKey) return firstOf(haveWeightKey_, Role::kWeight, Role::kEdgeAttribute);
    if (type == "string" && key.name == kGraphmlGraphKey) return firstOf(haveGraphKey_, Role::kGraph, Role::kEdgeAttribute);
    if (type == "boolean" && key.name == kGraphmlDirectedKey) {
      return firstOf(haveDirectedKey_, Role::kDirected, Role::kEdgeAttribute);
    }
    return Role::kEdgeAttribute;
  }
  static Role firstOf(bool& taken, Role role, Role otherwise) noexcept {
    if (taken) return otherwise;
    taken = true;
    return role;
  }

  void readGraph(Element outer, const XML_Char** attributes) {
    if (outer == Element::kNode || outer == Element::kEdge) {
      throw invalid("a graph nested in a node or an edge cannot be read; Tabulink's networks are flat");
    }
    if (outer != Element::kGraphml) return push(Element::kSkipped);
    const char* id = attribute(attributes, "id");
    const std::string_view graphId = id == nullptr ? "" : id;
    const bool wanted = !wanted_.empty() && graphId == wanted_;
    if (graphsSeen_++ > 0 && !(wanted && !matched_)) return push(Element::kSkipped);
    if (graphsSeen_ > 1) resetGraph();  // the one asked for, after the first
    matched_ = wanted;
    push(Element::kGraph);
    inGraph_ = true;
    network_.id = graphId;
    const char* edgeDefault = attribute(attributes, "edgedefault");
    undirectedDefault_ = edgeDefault != nullptr && std::string_view(edgeDefault) == "undirected";
  }

  void resetGraph() {
    network_ = CNetwork();
    nodes_.clear();
    pending_.clear();
    graphIndex_.clear();
    lastGraph_ = nullptr;
    lastSet_ = nullptr;
    sets_.clear();
  }

  void readNode(const XML_Char** attributes) {
    const char* id = attribute(attributes, "id");
    if (id == nullptr) throw invalid("a node without an id");
    nodeId_ = id;
    nodeType_.reset();
    nodeName_.reset();
    nodeTitle_.reset();
    nodeProperties_.clear();
    nodeSeen_.assign(keys_.size(), false);
  }

  void readEdge(const XML_Char** attributes) {
    const char* source = attribute(attributes, "source");
    const char* target = attribute(attributes, "target");
    if (source == nullptr) throw invalid("an edge without a source");
    if (target == nullptr) throw invalid("an edge without a target");
    edge_.source.assign(source);
    edge_.target.assign(target);
    edge_.line = line();
    edge_.directed.reset();
    if (const char* directed = attribute(attributes, "directed")) {
      edge_.directed = booleanOf(directed);
      if (!edge_.directed) throw invalid("an edge whose directed is " + std::string(directed) + ", not true or false");
    }
    edge_.directedData.reset();
    edge_.hasWeight = false;
    edge_.hasGraph = false;
    edge_.attributes.clear();
    edgeSeen_.assign(keys_.size(), false);
  }

  void readData(const XML_Char** attributes) {
    const Element outer = parent();
    push(Element::kData);
    dataKey_ = nullptr;
    structuredData_ = false;
    if (outer != Element::kNode && outer != Element::kEdge && outer != Element::kGraph) return;
    const char* key = attribute(attributes, "key");
    const auto found = key == nullptr ? keyIndex_.end() : keyIndex_.find(std::string_view(key));
    if (found == keyIndex_.end()) {
      throw invalid("the data names the key " + std::string(key == nullptr ? "" : key) + ", which no key declares");
    }
    dataKey_ = &keys_[found->second];
    dataKeyIndex_ = found->second;
    dataOwner_ = outer;
    collect();
  }

  void finishData() {
    collecting_ = false;
    if (dataKey_ == nullptr || structuredData_) return;
    const CKey& key = *dataKey_;
    switch (dataOwner_) {
      case Element::kNode: nodeData(key, text_); break;
      case Element::kEdge: edgeData(key, text_); break;
      default: graphData(key, text_); break;
    }
  }

  CData valueOf(const CKey& key, const std::string& text) const {
    if (key.numeric) {
      if (const auto number = numberOf(text)) return CData(*number);
    }
    return CData(text);
  }

  void nodeData(const CKey& key, const std::string& text) {
    nodeSeen_[dataKeyIndex_] = true;
    switch (key.nodeRole) {
      case Role::kType: nodeType_ = text; break;
      case Role::kName: nodeName_ = text; break;
      case Role::kTitle: nodeTitle_ = text; break;
      case Role::kNodeProperty: nodeProperties_.emplace_back(key.name, valueOf(key, text)); break;
      default: break;
    }
  }

  void edgeData(const CKey& key, const std::string& text) {
    edgeSeen_[dataKeyIndex_] = true;
    switch (key.edgeRole) {
      case Role::kWeight:
        edge_.hasWeight = true;
        edge_.weight.assign(text);
        break;
      case Role::kGraph:
        edge_.hasGraph = true;
        edge_.graph.assign(text);
        break;
      case Role::kDirected:
        edge_.directedData = booleanOf(text);
        if (!edge_.directedData) throw invalid("an edge whose directed is " + text + ", not true or false");
        break;
      case Role::kEdgeAttribute: edge_.attributes.emplace_back(key.name, valueOf(key, text)); break;
      default: break;
    }
  }

  void graphData(const CKey& key, const std::string& text) {
    if (!inGraph_) return;
    if (key.graphRole == Role::kTimePeriod) {
      network_.timePeriod = text;
    } else if (key.graphRole == Role::kGraphProperty) {
      addProperty(network_.properties, key.name, valueOf(key, text));
    }
  }

  CNodeSet& setOf(const std::string& type) {
    if (lastSet_ != nullptr && lastSetType_ == type) return *lastSet_;
    CNodeSet& set = network_.addNodeSet(CNodeSetKey(type), 0);
    lastSet_ = &set;
    lastSetType_ = type;
    return set;
  }

  std::uint32_t setIndexOf(CNodeSet& set) {
    for (std::size_t k = 0; k < sets_.size(); ++k) {
      if (sets_[k] == &set) return static_cast<std::uint32_t>(k);
    }
    sets_.push_back(&set);
    return static_cast<std::uint32_t>(sets_.size() - 1);
  }

  void finishNode() {
    // Defaults stand in for data the node did not give.
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      if (!nodeSeen_[k] && keys_[k].defaultValue && keys_[k].nodeRole != Role::kNone) {
        dataKeyIndex_ = k;
        nodeData(keys_[k], *keys_[k].defaultValue);
      }
    }
    const std::string type = nodeType_ && !nodeType_->empty() ? *nodeType_ : std::string(kGraphmlDefaultType);
    CNodeSet& set = setOf(type);
    const std::string& id = nodeName_ && !nodeName_->empty() ? *nodeName_ : nodeId_;
    const auto [at, added] = nodes_.try_emplace(nodeId_, CNodeRef{setIndexOf(set), 0});
    if (!added) throw invalid("the node " + nodeId_ + " is declared twice");
    const std::int32_t index = network_.addNode(set, id);
    at->second.index = index;
    if (nodeTitle_ || !nodeProperties_.empty()) {
      CNode& node = set.node(index);
      if (nodeTitle_) node.setTitle(*nodeTitle_);
      for (CAttribute& property : nodeProperties_) addProperty(node.editProperties(), std::move(property));
    }
  }

  const CNodeRef* nodeOf(std::string_view id) const {
    const auto found = nodes_.find(id);
    return found == nodes_.end() ? nullptr : &found->second;
  }

  void finishEdge() {
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      if (!edgeSeen_[k] && keys_[k].defaultValue && keys_[k].edgeRole != Role::kNone) {
        dataKeyIndex_ = k;
        edgeData(keys_[k], *keys_[k].defaultValue);
      }
    }
    const CNodeRef* source = nodeOf(edge_.source);
    const CNodeRef* target = nodeOf(edge_.target);
    if (source == nullptr || target == nullptr) {
      // An edge may come before its nodes; it waits for the end of the graph.
      pending_.push_back(edge_);
      return;
    }
    addEdge(edge_, *source, *target);
  }

  // The graph of an edge between nodes of these sets with this graph id
  // (none: the default id); the last one found is asked first, since edges
  // of one graph mostly come together.
  CGraph& graphOf(const CNodeRef& source, const CNodeRef& target, const CEdgeRecord& record, bool undirected) {
    const std::string_view id = record.hasGraph ? std::string_view(record.graph) : std::string_view();
    if (lastGraph_ != nullptr && lastSource_ == source.set && lastTarget_ == target.set && lastHasId_ == record.hasGraph &&
        sameBytes(lastId_, id)) {
      return *lastGraph_;
    }
    CNodeSet& rows = *sets_[source.set];
    CNodeSet& columns = *sets_[target.set];
    CGraphDescriptor descriptor(rows.typeName(), columns.typeName(), std::string(id));
    if (descriptor.id.empty()) descriptor.id = descriptor.shortText();
    std::string key = intToText(source.set) + "|" + intToText(target.set) + "|" + descriptor.id;
    auto found = graphIndex_.find(key);
    if (found == graphIndex_.end()) {
      CGraph& graph = network_.addGraph(descriptor, rows.nodeCount(), columns.nodeCount());
      graph.setUndirected(undirected);
      found = graphIndex_.emplace(std::move(key), &graph).first;
    }
    lastGraph_ = found->second;
    lastSource_ = source.set;
    lastTarget_ = target.set;
    lastHasId_ = record.hasGraph;
    lastId_.assign(id);
    return *lastGraph_;
  }

  void addEdge(CEdgeRecord& record, const CNodeRef& source, const CNodeRef& target) {
    float weight = 1;
    if (record.hasWeight) {
      const auto number = numberOf(record.weight);
      if (!number) throw invalidAt(record.line, "the weight " + record.weight + " of an edge is no number");
      weight = toFiniteFloat(*number);
    }
    const bool undirected = record.directed ? !*record.directed
                            : record.directedData ? !*record.directedData
                                                  : undirectedDefault_;
    CGraph& graph = graphOf(source, target, record, undirected);
    CGraph::Edge edge(weight);
    if (!record.attributes.empty()) {
      CAttributeList& attributes = edge.mutableAttributes();
      for (CAttribute& attribute : record.attributes) addProperty(attributes, std::move(attribute));
    }
    // An undirected edge stands for its mirror too, unless the file gives the
    // mirror a weight of its own.
    if (graph.undirected() && graph.descriptor.isOneMode() && source.index != target.index &&
        graph.findEdge(target.index, source.index) == nullptr) {
      graph.setEdge(target.index, source.index, edge);
    }
    graph.setEdge(source.index, target.index, std::move(edge));
  }

  void finish() {
    if (graphsSeen_ == 0) throw nsp_exception("Invalid GraphML: the document holds no graph element.");
    for (CEdgeRecord& record : pending_) {
      const CNodeRef* source = nodeOf(record.source);
      if (source == nullptr) {
        throw invalidAt(record.line, "the edge's source " + record.source + " is no node of the graph");
      }
      const CNodeRef* target = nodeOf(record.target);
      if (target == nullptr) {
        throw invalidAt(record.line, "the edge's target " + record.target + " is no node of the graph");
      }
      addEdge(record, *source, *target);
    }
  }

  XML_Parser parser_ = nullptr;
  std::optional<nsp_exception> failure_;
  std::string wanted_;
  bool matched_ = false;
  std::size_t graphsSeen_ = 0;
  bool inGraph_ = false;
  bool undirectedDefault_ = false;

  CNetwork network_;
  std::vector<Element> stack_;
  std::vector<CKey> keys_;
  CTextMap<std::size_t> keyIndex_;
  std::size_t currentKey_ = 0;
  bool haveTypeKey_ = false, haveNameKey_ = false, haveTitleKey_ = false;
  bool haveWeightKey_ = false, haveGraphKey_ = false, haveDirectedKey_ = false;

  std::string text_;
  bool collecting_ = false;
  const CKey* dataKey_ = nullptr;
  std::size_t dataKeyIndex_ = 0;
  Element dataOwner_ = Element::kOther;
  bool structuredData_ = false;

  std::string nodeId_;
  std::optional<std::string> nodeType_, nodeName_, nodeTitle_;
  std::vector<CAttribute> nodeProperties_;
  std::vector<bool> nodeSeen_;
  CTextMap<CNodeRef> nodes_;
  std::vector<CNodeSet*> sets_;  // by CNodeRef::set
  CNodeSet* lastSet_ = nullptr;
  std::string lastSetType_;

  CEdgeRecord edge_;
  std::vector<bool> edgeSeen_;
  std::vector<CEdgeRecord> pending_;
  std::unordered_map<std::string, CGraph*> graphIndex_;
  CGraph* lastGraph_ = nullptr;
  std::uint32_t lastSource_ = 0;
  std::uint32_t lastTarget_ = 0;
  bool lastHasId_ = false;
  std::string lastId_;
};

}  // namespace

bool readGraphmlFile(const std::string& path, CNetwork& network, std::string_view graphId) {
  std::ifstream in(path, std::ios::binary);
  checkStreamState(in);
  CGraphmlReader reader(graphId);
  reader.parse([&](char* buffer, std::size_t size) {
    in.read(buffer, static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount());
  });
  network = std::move(reader.network());
  return reader.matched();
}

bool readGraphmlText(std::string_view text, CNetwork& network, std::string_view graphId) {
  CGraphmlReader reader(graphId);
  std::size_t at = 0;
  reader.parse([&](char* buffer, std::size_t size) {
    const std::size_t count = std::min(size, text.size() - at);
    std::memcpy(buffer, text.data() + at, count);
    at += count;
    return count;
  });
  network = std::move(reader.network());
  return reader.matched();
}
