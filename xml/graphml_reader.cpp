#include "xml/graphml_reader.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/nsp_exception.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "base/worker_pool.h"
#include "model/node_id_key.h"
#include "xml/graphml_extras.h"
#include "xml/graphml_format.h"

namespace {

constexpr std::size_t kReadBlock = 1 << 20;
constexpr char kNamespaceSeparator = ' ';
// Documents from this size on are read on the worker pool's threads, their
// edges in pieces of about this size.
constexpr std::size_t kParallelBytes = std::size_t{2} << 20;
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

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

// The nodes by their GraphML ids, for the edges to find: open addressing
// with linear probing over 12-byte slots keyed as a node set's index keys
// its ids (an id of up to eight bytes is its own key), the ids packed in one
// text. Every edge looks up two ids; a table of a hundred thousand stays
// in the processor's cache where a map of strings would not.
class CFileNodeIds {
public:
  const CNodeRef* find(std::string_view id) const noexcept {
    if (entries_.empty()) return nullptr;
    const CNodeIdKey key = nodeIdKey(id);
    const Slot& slot = slots_[slotOf(id, key)];
    return slot.entry == 0 ? nullptr : &entries_[slot.entry - 1].node;
  }
  // Adds `id` for `node`; false when some node has it already.
  bool add(std::string_view id, CNodeRef node) {
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    const CNodeIdKey key = nodeIdKey(id);
    Slot& slot = slots_[slotOf(id, key)];
    if (slot.entry != 0) return false;
    entries_.push_back({node, text_.size(), id.size()});
    text_.append(id);
    slot = {key.key, static_cast<std::uint32_t>(entries_.size())};
    return true;
  }
  void clear() noexcept {
    slots_.clear();
    entries_.clear();
    text_.clear();
  }

private:
#pragma pack(push, 4)
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t entry = 0;  // entries_ position + 1; 0: empty
  };
#pragma pack(pop)
  struct Entry {
    CNodeRef node;
    std::size_t begin;
    std::size_t size;
  };

  std::string_view idOf(const Entry& entry) const noexcept {
    return std::string_view(text_).substr(entry.begin, entry.size);
  }
  std::size_t slotOf(std::string_view id, const CNodeIdKey& key) const noexcept {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = key.hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.entry == 0) return i;
      if (slot.key == key.key && (!key.isHashed() || idOf(entries_[slot.entry - 1]) == id)) return i;
    }
  }
  void grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.entry == 0) continue;
      std::size_t i = nodeIdKey(idOf(entries_[slot.entry - 1])).hash & mask;
      while (slots_[i].entry != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;  // a power of two of them, at most half used
  std::vector<Entry> entries_;
  std::string text_;
};

// What a piece of the edges read, for the network to take in file order once
// every piece is read.
struct CPieceGraph {  // a graph the piece's edges name, in the order first named
  std::uint32_t sourceSet;
  std::uint32_t targetSet;
  bool hasId;
  std::string id;
  bool undirected;  // the direction of its first edge in the piece
};
struct CPieceEdge {
  std::int32_t source;
  std::int32_t target;
  float weight;
  std::uint32_t graph;      // into CPiece::graphs
  std::int32_t attributes;  // into CPiece::attributes; -1: none
};
struct CPiece {
  std::vector<CPieceEdge> edges;
  std::vector<CPieceGraph> graphs;
  std::vector<std::vector<CAttribute>> attributes;
};

// Raised where a piece cannot be read as the whole document would read it:
// the document is then read on one parser.
struct CLeaveToOneParser {};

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
  // A reader of a whole document.
  explicit CGraphmlReader(std::string_view graphId) : wanted_(graphId) {
    create(nullptr);
    XML_SetXmlDeclHandler(parser_, &CGraphmlReader::onDeclaration);
    XML_SetStartDoctypeDeclHandler(parser_, &CGraphmlReader::onDoctype);
  }
  // A reader of one piece of the edges of `whole`, suspended at its first
  // edge: it reads them as `whole` would, into `piece`.
  CGraphmlReader(const CGraphmlReader& whole, CPiece& piece)
      : undirectedDefault_(whole.undirectedDefault_),
        keys_(whole.keys_),
        keyIndex_(whole.keyIndex_),
        ids_(whole.ids_),
        piece_(&piece) {
    create("UTF-8");
  }
  ~CGraphmlReader() { XML_ParserFree(parser_); }
  CGraphmlReader(const CGraphmlReader&) = delete;
  CGraphmlReader& operator=(const CGraphmlReader&) = delete;

  // Parses what `fill` puts in the parser's buffer, until it puts nothing.
  template <typename Fill>
  void parse(Fill&& fill) {
    for (;;) {
      void* buffer = XML_GetBuffer(parser_, static_cast<int>(kReadBlock));
      if (buffer == nullptr) throw nsp_exception("Not enough memory for the GraphML reader");
      const std::size_t size = fill(static_cast<char*>(buffer), kReadBlock);
      const bool last = size == 0;
      check(XML_ParseBuffer(parser_, static_cast<int>(size), last));
      if (last) break;
    }
    finish();
  }

  // Parses the whole `document`. On several threads, a document of size
  // stops at its first edge and has the edges read in pieces, one parser
  // each; when a piece cannot be read so, this parser goes on from there.
  void parseDocument(std::string_view document) {
    CWorkerPool& pool = CWorkerPool::current();
    suspendAtEdge_ = pool.threadCount() > 1 && document.size() >= kParallelBytes;
    document_ = document;
    for (std::size_t at = 0;;) {
      const std::size_t size = std::min(kReadBlock, document.size() - at);
      const bool last = at + size == document.size();
      XML_Status status = XML_Parse(parser_, document.data() + at, static_cast<int>(size), last);
      at += size;
      check(status);
      if (status == XML_STATUS_SUSPENDED) {
        if (readPieces(pool)) return;
        status = XML_ResumeParser(parser_);
        check(status);
      }
      if (last) break;
    }
    finish();
  }

  CNetwork& network() noexcept { return network_; }
  bool matched() const noexcept { return matched_; }

private:
  void create(const char* encoding) {
    parser_ = XML_ParserCreateNS(encoding, kNamespaceSeparator);
    if (parser_ == nullptr) throw nsp_exception("Not enough memory for the GraphML reader");
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &CGraphmlReader::onStart, &CGraphmlReader::onEnd);
    XML_SetCharacterDataHandler(parser_, &CGraphmlReader::onText);
  }

  void check(XML_Status status) {
    if (failure_) throw *failure_;
    if (status == XML_STATUS_ERROR) throw invalid(std::string(XML_ErrorString(XML_GetErrorCode(parser_))));
  }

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
    } catch (const CLeaveToOneParser&) {
      reader.failure_ = nsp_exception("Left to one parser");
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
  // Pieces are parsed as UTF-8 without a document type: a document of
  // another encoding, or with a DTD of its own, is read on one parser.
  static void XMLCALL onDeclaration(void* self, const XML_Char*, const XML_Char* encoding, int) {
    auto& reader = *static_cast<CGraphmlReader*>(self);
    if (encoding != nullptr && !equalsNoCase(encoding, "UTF-8")) reader.suspendAtEdge_ = false;
  }
  static void XMLCALL onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<CGraphmlReader*>(self)->suspendAtEdge_ = false;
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

  // The start tag being parsed, as the document has it.
  std::string_view currentTag() const {
    const auto at = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_));
    return document_.substr(at, static_cast<std::size_t>(XML_GetCurrentByteCount(parser_)));
  }

  void start(std::string_view fullName, const XML_Char** attributes) {
    if (piece_ != nullptr && !startInPiece(fullName)) return;
    const std::string_view name = graphmlName(fullName);
    if (stack_.empty()) {
      if (name != "graphml") throw invalid("the root element is " + std::string(fullName) + ", not graphml");
      stack_.push_back(Element::kGraphml);
      if (suspendAtEdge_) rootTag_ = currentTag();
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
      if (suspendAtEdge_) suspend();
      push(Element::kEdge);
      readEdge(attributes);
      return;
    }
    if (name == "hyperedge") throw invalid("a hyperedge cannot be read; Tabulink's graphs join two nodes per edge");
    if (name == "data") return readData(attributes);
    push(Element::kOther);
  }

  // The first edge of the graph read: the parse stops after this tag, for
  // the pieces to read the edges from here on, when the graph is one that no
  // later one can replace.
  void suspend() {
    suspendAtEdge_ = false;
    if (!wanted_.empty() && !matched_) return;
    edgesStart_ = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_));
    XML_StopParser(parser_, XML_TRUE);
  }

  // A piece starts with the document's root and graph tags, and holds edges
  // only until the graph ends: anything else (a node, data of the graph, a
  // second graph) is read by the whole document's parser. Answers whether
  // start() goes on.
  bool startInPiece(std::string_view fullName) {
    if (stack_.size() < 2) {
      push(stack_.empty() ? Element::kGraphml : Element::kGraph);
      return false;
    }
    const Element outer = parent();
    if (outer == Element::kGraphml || (outer == Element::kGraph && graphmlName(fullName) != "edge")) {
      throw CLeaveToOneParser();
    }
    return true;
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
    key.name = graphmlKeyName(attrName != nullptr ? attrName : id);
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
    if (suspendAtEdge_) graphTag_ = currentTag();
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
    std::string id = nodeName_ && !nodeName_->empty() ? *nodeName_ : nodeId_;
    // Another program's nodes of one name stay apart, the name as a title.
    if (set.findNode(id) >= 0 && !isOwnGraphml(network_)) {
      if (!nodeTitle_) nodeTitle_ = id;
      id = graphmlDistinctNodeId(set, id, nodeId_);
    }
    const CNodeRef node{setIndexOf(set), set.nodeCount()};
    if (!nodes_.add(nodeId_, node)) throw invalid("the node " + nodeId_ + " is declared twice");
    const std::int32_t index = network_.addNode(set, id);
    if (nodeTitle_ || !nodeProperties_.empty()) {
      CNode& node = set.node(index);
      if (nodeTitle_) node.setTitle(*nodeTitle_);
      for (CAttribute& property : nodeProperties_) addProperty(node.editProperties(), std::move(property));
    }
  }

  const CNodeRef* nodeOf(std::string_view id) const { return ids_->find(id); }

  void finishEdge() {
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      if (!edgeSeen_[k] && keys_[k].defaultValue && keys_[k].edgeRole != Role::kNone) {
        dataKeyIndex_ = k;
        edgeData(keys_[k], *keys_[k].defaultValue);
      }
    }
    const CNodeRef* source = nodeOf(edge_.source);
    const CNodeRef* target = nodeOf(edge_.target);
    if (piece_ != nullptr) {
      // Every node comes before the edges of a piece.
      if (source == nullptr || target == nullptr) throw CLeaveToOneParser();
      return keepInPiece(*source, *target);
    }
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
  CGraph& graphOf(std::uint32_t sourceSet, std::uint32_t targetSet, bool hasId, std::string_view id, bool undirected) {
    if (lastGraph_ != nullptr && lastSource_ == sourceSet && lastTarget_ == targetSet && lastHasId_ == hasId &&
        sameBytes(lastId_, id)) {
      return *lastGraph_;
    }
    CNodeSet& rows = *sets_[sourceSet];
    CNodeSet& columns = *sets_[targetSet];
    CGraphDescriptor descriptor(rows.typeName(), columns.typeName(), std::string(id));
    if (descriptor.id.empty()) descriptor.id = descriptor.shortText();
    std::string key = intToText(sourceSet) + "|" + intToText(targetSet) + "|" + descriptor.id;
    auto found = graphIndex_.find(key);
    if (found == graphIndex_.end()) {
      CGraph& graph = network_.addGraph(descriptor, rows.nodeCount(), columns.nodeCount());
      graph.setUndirected(undirected);
      found = graphIndex_.emplace(std::move(key), &graph).first;
    }
    lastGraph_ = found->second;
    lastSource_ = sourceSet;
    lastTarget_ = targetSet;
    lastHasId_ = hasId;
    lastId_.assign(id);
    return *lastGraph_;
  }

  static std::optional<float> weightOf(const CEdgeRecord& record) noexcept {
    if (!record.hasWeight) return 1.0f;
    const auto number = numberOf(record.weight);
    if (!number) return std::nullopt;
    return toFiniteFloat(*number);
  }
  bool undirectedOf(const CEdgeRecord& record) const noexcept {
    return record.directed ? !*record.directed : record.directedData ? !*record.directedData : undirectedDefault_;
  }

  void addEdge(CEdgeRecord& record, const CNodeRef& source, const CNodeRef& target) {
    const std::optional<float> weight = weightOf(record);
    if (!weight) throw invalidAt(record.line, "the weight " + record.weight + " of an edge is no number");
    CGraph& graph = graphOf(source.set, target.set, record.hasGraph, record.hasGraph ? std::string_view(record.graph) : std::string_view(),
                            undirectedOf(record));
    placeEdge(graph, source.index, target.index, *weight, record.attributes);
  }

  static void placeEdge(CGraph& graph, std::int32_t source, std::int32_t target, float weight,
                        std::vector<CAttribute>& attributeList) {
    CGraph::Edge edge(weight);
    if (!attributeList.empty()) {
      CAttributeList& attributes = edge.mutableAttributes();
      for (CAttribute& attribute : attributeList) addProperty(attributes, std::move(attribute));
    }
    // An undirected edge stands for its mirror too, unless the file gives the
    // mirror a weight of its own.
    if (graph.undirected() && graph.descriptor.isOneMode() && source != target &&
        graph.findEdge(target, source) == nullptr) {
      graph.setEdge(target, source, edge);
    }
    graph.setEdge(source, target, std::move(edge));
  }

  // A piece's edge, its ends found: kept for the network to take later.
  void keepInPiece(const CNodeRef& source, const CNodeRef& target) {
    CPiece& piece = *piece_;
    const std::optional<float> weight = weightOf(edge_);
    if (!weight) throw CLeaveToOneParser();
    const std::string_view id = edge_.hasGraph ? std::string_view(edge_.graph) : std::string_view();
    if (piece.graphs.empty() || !sameGraph(piece.graphs[lastPieceGraph_], source, target, id)) {
      lastPieceGraph_ = piece.graphs.size();
      for (std::size_t k = 0; k < piece.graphs.size(); ++k) {
        if (sameGraph(piece.graphs[k], source, target, id)) lastPieceGraph_ = k;
      }
      if (lastPieceGraph_ == piece.graphs.size()) {
        piece.graphs.push_back({source.set, target.set, edge_.hasGraph, std::string(id), undirectedOf(edge_)});
      }
    }
    std::int32_t attributes = -1;
    if (!edge_.attributes.empty()) {
      attributes = static_cast<std::int32_t>(piece.attributes.size());
      piece.attributes.push_back(std::move(edge_.attributes));
    }
    piece.edges.push_back({source.index, target.index, *weight, static_cast<std::uint32_t>(lastPieceGraph_), attributes});
  }
  bool sameGraph(const CPieceGraph& graph, const CNodeRef& source, const CNodeRef& target, std::string_view id) const {
    return graph.sourceSet == source.set && graph.targetSet == target.set && graph.hasId == edge_.hasGraph &&
           sameBytes(graph.id, id);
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

  // The name of the tag at the start of `tag` ("<name ...").
  static std::string_view tagName(std::string_view tag) noexcept {
    std::size_t end = 1;
    while (end < tag.size() && !endsName(tag[end])) ++end;
    return tag.substr(1, end - 1);
  }
  static bool endsName(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }

  // Parses `bytes` in blocks that expat's int sizes can hold.
  bool feed(std::string_view bytes, bool last) {
    do {
      const std::size_t size = std::min(bytes.size(), kReadBlock);
      const bool final = last && size == bytes.size();
      if (XML_Parse(parser_, bytes.data(), static_cast<int>(size), final) != XML_STATUS_OK) return false;
      bytes.remove_prefix(size);
    } while (!bytes.empty());
    return !failure_;
  }

  // A piece: the document's root and graph tags, then `bytes`, then
  // `closing` (empty for the last piece, which closes them itself).
  bool parsePiece(std::string_view opening, std::string_view bytes, std::string_view closing) {
    if (!feed(opening, false) || !feed(bytes, closing.empty())) return false;
    return closing.empty() || feed(closing, true);
  }

  // Reads the edges from edgesStart_ on in pieces on the pool's threads and
  // gives the network what they read, as this parser would have; false,
  // with the network as it was, when a piece cannot be read so. Pieces start
  // at a "<edge": one that stands in a comment, a CDATA section or a
  // processing instruction leaves the piece before it unclosed, which fails.
  bool readPieces(CWorkerPool& pool) {
    if (rootTag_.empty() || graphTag_.empty()) return false;
    const std::string_view rest = document_.substr(edgesStart_);
    const std::string opening = "<" + std::string(tagName(rest));
    std::vector<std::size_t> cuts{0};
    for (std::size_t from = kPieceBytes; from < rest.size();) {
      std::size_t at = rest.find(opening, from);
      while (at != std::string_view::npos && (at + opening.size() >= rest.size() || !endsName(rest[at + opening.size()]))) {
        at = rest.find(opening, at + 1);
      }
      if (at == std::string_view::npos) break;
      cuts.push_back(at);
      from = at + kPieceBytes;
    }
    const std::string tags = std::string(rootTag_) + std::string(graphTag_);
    const std::string closing = "</" + std::string(tagName(graphTag_)) + "></" + std::string(tagName(rootTag_)) + ">";
    std::vector<CPiece> pieces(cuts.size());
    try {
      pool.run(cuts.size(), [&](std::size_t i) {
        const bool last = i + 1 == cuts.size();
        const std::size_t end = last ? rest.size() : cuts[i + 1];
        CGraphmlReader reader(*this, pieces[i]);
        if (!reader.parsePiece(tags, rest.substr(cuts[i], end - cuts[i]), last ? std::string_view() : closing)) {
          throw CLeaveToOneParser();
        }
      });
    } catch (const CLeaveToOneParser&) {
      return false;
    } catch (const std::exception&) {
      return false;  // memory, for one: the one parser says what it finds
    }
    takePieces(pieces, pool);
    return true;
  }

  // The pieces' edges into the network, as they would have gone one by one.
  void takePieces(std::vector<CPiece>& pieces, CWorkerPool& pool) {
    // Graphs are made in the order the file first names them, each with the
    // direction of its first edge.
    std::vector<std::vector<CGraph*>> graphsOf(pieces.size());
    std::vector<CGraph*> graphs;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      for (const CPieceGraph& named : pieces[i].graphs) {
        CGraph* graph = &graphOf(named.sourceSet, named.targetSet, named.hasId, named.id, named.undirected);
        graphsOf[i].push_back(graph);
        if (std::find(graphs.begin(), graphs.end(), graph) == graphs.end()) graphs.push_back(graph);
      }
    }
    std::vector<CAttribute> none;
    for (CGraph* graph : graphs) {
      bool attributed = false;
      for (std::size_t i = 0; i < pieces.size() && !attributed; ++i) {
        for (const CPieceEdge& edge : pieces[i].edges) {
          if (edge.attributes >= 0 && graphsOf[i][edge.graph] == graph) attributed = true;
        }
      }
      // Mirrors depend on the edges before them, and edge attributes live in
      // a store of the process's: those graphs take their edges one by one.
      const bool oneByOne = pool.threadCount() <= 1 || attributed || graph->blockBytes() != 0 ||
                            (graph->undirected() && graph->descriptor.isOneMode()) || graph->rowCount() == 0;
      if (oneByOne) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
          for (const CPieceEdge& edge : pieces[i].edges) {
            if (graphsOf[i][edge.graph] != graph) continue;
            placeEdge(*graph, edge.source, edge.target, edge.weight,
                      edge.attributes < 0 ? none : pieces[i].attributes[static_cast<std::size_t>(edge.attributes)]);
          }
        }
        continue;
      }
      // Each range of rows sees every edge in file order and places those of
      // its rows: a row gets its edges in the order one parser gives them.
      graph->placeAllRows();
      const auto rowCount = static_cast<std::size_t>(graph->rowCount());
      const std::size_t ranges = std::min<std::size_t>(pool.threadCount(), rowCount);
      pool.run(ranges, [&](std::size_t r) {
        const auto from = static_cast<std::int32_t>(r * rowCount / ranges);
        const auto to = static_cast<std::int32_t>((r + 1) * rowCount / ranges);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
          const std::vector<CGraph*>& named = graphsOf[i];
          for (const CPieceEdge& edge : pieces[i].edges) {
            if (edge.source >= from && edge.source < to && named[edge.graph] == graph) {
              graph->setEdge(edge.source, edge.target, CGraph::Edge(edge.weight));
            }
          }
        }
      });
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
  CFileNodeIds nodes_;
  const CFileNodeIds* ids_ = &nodes_;  // a piece's are the whole document's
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

  std::string_view document_;  // when parsed whole
  bool suspendAtEdge_ = false;
  std::size_t edgesStart_ = 0;
  std::string_view rootTag_;
  std::string_view graphTag_;
  CPiece* piece_ = nullptr;  // a piece's reader puts its edges here
  std::size_t lastPieceGraph_ = 0;
};

}  // namespace

bool readGraphmlFile(const std::string& path, CNetwork& network, std::string_view graphId) {
  CGraphmlReader reader(graphId);
  if (CWorkerPool::current().threadCount() > 1) {
    if (const std::optional<CWholeFile> file = readWholeFile(path, kParallelBytes)) {
      reader.parseDocument(file->text());
      applyGraphmlExtras(reader.network());
      network = std::move(reader.network());
      return reader.matched();
    }
  }
  std::ifstream in(path, std::ios::binary);
  checkStreamState(in);
  reader.parse([&](char* buffer, std::size_t size) {
    in.read(buffer, static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount());
  });
  applyGraphmlExtras(reader.network());
  network = std::move(reader.network());
  return reader.matched();
}

bool readGraphmlText(std::string_view text, CNetwork& network, std::string_view graphId) {
  CGraphmlReader reader(graphId);
  reader.parseDocument(text);
  applyGraphmlExtras(reader.network());
  network = std::move(reader.network());
  return reader.matched();
}

bool isGraphmlText(std::string_view head) noexcept {
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  const auto skipPast = [&](std::string_view end) {
    const std::size_t at = head.find(end);
    head.remove_prefix(at == std::string_view::npos ? head.size() : at + end.size());
  };
  for (;;) {
    const std::size_t start = head.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || head[start] != '<') return false;
    head.remove_prefix(start);
    if (head.starts_with("<?")) {
      skipPast("?>");
    } else if (head.starts_with("<!--")) {
      skipPast("-->");
    } else if (head.starts_with("<!")) {
      // A document type, with its internal subset in brackets.
      const std::size_t subset = head.find('[');
      if (subset != std::string_view::npos && subset < head.find('>')) skipPast("]");
      skipPast(">");
    } else {
      std::size_t end = 1;
      while (end < head.size() && std::string_view(" \t\r\n/>").find(head[end]) == std::string_view::npos) ++end;
      std::string_view name = head.substr(1, end - 1);
      if (const std::size_t colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
      return name == "graphml" && end < head.size();
    }
  }
}

bool isGraphmlFile(const std::string& path) {
  // A root element comes early; 64 KiB leaves room for long comments.
  constexpr std::size_t kHead = 64 * 1024;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string head(kHead, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return isGraphmlText(head);
}
