#include "xml/graphml_reader.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/nsp_exception.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/whole_file.h"
#include "base/worker_pool.h"
#include "model/node_id_key.h"
#include "xml/graphml_extras.h"
#include "xml/graphml_format.h"

namespace {

// A stream is given to expat in blocks that double from this size, so that
// a token longer than a block is rescanned a few times rather than once a
// block.
constexpr std::size_t kReadBlock = 1 << 20;
constexpr std::size_t kLargestReadBlock = std::size_t{64} << 20;
// A document in memory is given to expat in one call, or in calls this long
// where its int sizes cannot hold it.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;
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
  kNodeGraphics,  // yEd's drawing of a node, which holds its label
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
  // Among the keys of its fixed role (type, name, weight, ...), 0 for the
  // first declared: where an element carries several, that one's is the value.
  std::uint32_t rank = 0;
  std::optional<std::string> defaultValue;
};

// The value an element gave for a fixed role, and the key it came by.
struct CRoleData {
  const CKey* key = nullptr;
  std::string text;

  bool held() const noexcept { return key != nullptr; }
  void clear() noexcept { key = nullptr; }
};

// The sums of the pairs combined so far, in double precision, by cell (row
// << 32 | column): the graph holds each as a float.
using CPairSums = std::unordered_map<std::uint64_t, double>;

// How edges of one pair are combined.
struct CJoinRule {
  EdgeCombine combine = EdgeCombine::Add;
  bool countEdges = false;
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
  bool anyDirected = false;
  bool anyUndirected = false;
};
struct CPieceEdge {
  std::int32_t source;
  std::int32_t target;
  float weight;
  std::uint32_t graph;      // into CPiece::graphs
  std::int32_t attributes;  // into CPiece::attributes; -1: none
  bool undirected;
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
  CRoleData directedData;
  CRoleData weight;
  CRoleData graph;
  std::vector<CAttribute> attributes;
};

// A graph of the network as the read made it, with what its edges said.
struct CReadGraph {
  CGraph* graph;
  bool anyDirected = false;
  std::int64_t undirectedPairs = 0;  // undirected edges between two nodes of a one-mode graph
  CPairSums sums;
};

enum class Element : std::uint8_t { kGraphml, kKey, kDefault, kGraph, kNode, kEdge, kData, kLabel, kOther, kSkipped };

// yEd's namespace, whose NodeLabel holds a node's label.
constexpr std::string_view kYedNodeLabel = "http://www.yworks.com/xml/graphml NodeLabel";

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
  explicit CGraphmlReader(const CGraphmlReadOptions& options)
      : wanted_(options.graphId), join_{options.combine, options.countEdges} {
    create(nullptr);
    XML_SetXmlDeclHandler(parser_, &CGraphmlReader::onDeclaration);
    XML_SetStartDoctypeDeclHandler(parser_, &CGraphmlReader::onDoctype);
    XML_SetUnknownEncodingHandler(parser_, &CGraphmlReader::onUnknownEncoding, nullptr);
  }
  // A reader of one piece of the edges of `whole`, suspended at its first
  // edge: it reads them as `whole` would, into `piece`.
  CGraphmlReader(const CGraphmlReader& whole, CPiece& piece)
      : undirectedDefault_(whole.undirectedDefault_),
        join_(whole.join_),
        keys_(whole.keys_),
        keyIndex_(whole.keyIndex_),
        nodeDefaults_(whole.nodeDefaults_),
        edgeDefaults_(whole.edgeDefaults_),
        seenAt_(whole.keys_.size(), 0),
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
    for (std::size_t block = kReadBlock;; block = std::min(2 * block, kLargestReadBlock)) {
      void* buffer = XML_GetBuffer(parser_, static_cast<int>(block));
      if (buffer == nullptr) throw nsp_exception("Not enough memory for the GraphML reader");
      const std::size_t size = fill(static_cast<char*>(buffer), block);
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
      const std::size_t size = std::min(kLargestCall, document.size() - at);
      const bool last = at + size == document.size();
      XML_Status status = XML_Parse(parser_, document.data() + at, static_cast<int>(size), last);
      at += size;
      check(status);
      if (status == XML_STATUS_SUSPENDED) {
        if (readPieces(pool)) return;
        // The first edge, when its tag ended too, waited for the pieces.
        suspended_ = false;
        if (edgeWaits_) {
          edgeWaits_ = false;
          placeWholeEdge();
        }
        status = XML_ResumeParser(parser_);
        check(status);
      }
      if (last) break;
    }
    finish();
  }

  CNetwork& network() noexcept { return network_; }
  // What the read did beyond the network; once the parse is done.
  CGraphmlReadReport report() {
    report_.matched = matched_;
    std::sort(leftOut_.begin(), leftOut_.end());
    for (auto& [ordinal, name] : leftOut_) report_.graphsLeftOut.push_back(std::move(name));
    for (const CReadGraph& read : readGraphs_) {
      if (read.anyDirected) report_.bothWaysEdges += read.undirectedPairs;
    }
    return report_;
  }

private:
  void create(const char* encoding) {
    parser_ = XML_ParserCreateNS(encoding, kNamespaceSeparator);
    if (parser_ == nullptr) throw nsp_exception("Not enough memory for the GraphML reader");
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &CGraphmlReader::onStart, &CGraphmlReader::onEnd);
    XML_SetCharacterDataHandler(parser_, &CGraphmlReader::onText);
    // Without these, an entity that expat does not expand would read as no
    // text at all.
    XML_SetSkippedEntityHandler(parser_, &CGraphmlReader::onSkippedEntity);
    XML_SetExternalEntityRefHandler(parser_, &CGraphmlReader::onExternalEntity);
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
    if (!reader.stack_.empty() && reader.stack_.back() == Element::kLabel) {
      reader.nodeLabel_.append(text, static_cast<std::size_t>(length));
    }
  }
  static void XMLCALL onSkippedEntity(void* self, const XML_Char* name, int parameter) {
    if (parameter != 0) return;  // a parameter entity of the document type changes no text
    guarded(self, [&](CGraphmlReader& reader) {
      throw reader.invalid("the entity &" + std::string(name) +
                           "; is not declared in the document, and Tabulink reads no definitions from outside it");
    });
  }
  static int XMLCALL onExternalEntity(XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char* systemId,
                                      const XML_Char*) {
    auto& reader = *static_cast<CGraphmlReader*>(XML_GetUserData(parser));
    if (!reader.failure_) {
      reader.failure_ = reader.invalid("an entity stands for the file " + std::string(systemId == nullptr ? "" : systemId) +
                                       " outside the document, which Tabulink does not read");
    }
    return XML_STATUS_ERROR;
  }
  // Windows-1252, which expat does not know: every byte one character.
  static int XMLCALL onUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    const std::string_view encoding = name;
    if (!equalsNoCase(encoding, "windows-1252") && !equalsNoCase(encoding, "cp1252") &&
        !equalsNoCase(encoding, "x-cp1252")) {
      return XML_STATUS_ERROR;
    }
    for (int byte = 0; byte < 256; ++byte) {
      info->map[byte] = static_cast<int>(windows1252CodePoint(static_cast<unsigned char>(byte)));
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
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
    if (outer == Element::kSkipped || outer == Element::kData || outer == Element::kLabel) {
      // A skipped graph's content, or data whose content is further XML.
      if (outer == Element::kData) structuredData_ = true;
      if (graphicsData_ && !labelTaken_ && fullName == kYedNodeLabel) {
        nodeLabel_.clear();
        return push(Element::kLabel);
      }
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
    suspended_ = true;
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
      case Element::kDefault: finishDefault(); break;
      case Element::kLabel: labelTaken_ = true; break;
      case Element::kNode: finishNode(); break;
      case Element::kEdge:
        // Expat ends an empty tag in the call that stopped at it: the
        // pieces read that edge again.
        if (suspended_) {
          edgeWaits_ = true;
        } else {
          finishEdge();
        }
        break;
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
    const char* yfiles = attribute(attributes, "yfiles.type");
    const bool ignored = attrName == nullptr && yfiles != nullptr;
    key.name = graphmlKeyName(attrName != nullptr ? attrName : id);
    const bool all = forWhat == "all";
    if (all || forWhat == "node") {
      key.nodeRole = yfiles != nullptr && std::string_view(yfiles) == "nodegraphics" ? Role::kNodeGraphics
                     : ignored                                                    ? Role::kIgnored
                                                                                  : nodeRoleOf(key, typeName);
    }
    if (all || forWhat == "edge") key.edgeRole = ignored ? Role::kIgnored : edgeRoleOf(key, typeName);
    if (all || forWhat == "graph") {
      key.graphRole = ignored ? Role::kIgnored : key.name == kGraphmlTimePeriodKey ? Role::kTimePeriod
                                                                                   : Role::kGraphProperty;
    }
    currentKey_ = keys_.size();
    keyIndex_.emplace(id, keys_.size());
    keys_.push_back(std::move(key));
    seenAt_.push_back(0);
  }

  void finishDefault() {
    collecting_ = false;
    CKey& key = keys_[currentKey_];
    const bool first = !key.defaultValue;
    key.defaultValue = text_;
    if (!first) return;
    if (key.nodeRole != Role::kNone) nodeDefaults_.push_back(currentKey_);
    if (key.edgeRole != Role::kNone) edgeDefaults_.push_back(currentKey_);
  }

  // Every key of a fixed name and type has the reader's role, ranked in
  // the order declared: keys of one name and several types are one value.
  Role nodeRoleOf(CKey& key, std::string_view type) {
    if (type != "string") return Role::kNodeProperty;
    if (key.name == kGraphmlTypeKey) return ranked(key, Role::kType);
    if (key.name == kGraphmlNameKey) return ranked(key, Role::kName);
    if (key.name == kGraphmlTitleKey) return ranked(key, Role::kTitle);
    return Role::kNodeProperty;
  }
  Role edgeRoleOf(CKey& key, std::string_view type) {
    if (key.numeric && key.name == kGraphmlWeightKey) return ranked(key, Role::kWeight);
    if (type == "string" && key.name == kGraphmlGraphKey) return ranked(key, Role::kGraph);
    if (type == "boolean" && key.name == kGraphmlDirectedKey) return ranked(key, Role::kDirected);
    return Role::kEdgeAttribute;
  }
  Role ranked(CKey& key, Role role) {
    key.rank = roleKeys_[static_cast<std::size_t>(role)]++;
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
    const std::size_t ordinal = graphsSeen_++;
    std::string name = graphId.empty() ? "#" + intToText(static_cast<std::int64_t>(ordinal) + 1) : std::string(graphId);
    if (ordinal > 0 && !(wanted && !matched_)) {
      leftOut_.emplace_back(ordinal, std::move(name));
      return push(Element::kSkipped);
    }
    if (ordinal > 0) {  // the one asked for, after the first
      leftOut_.emplace_back(readOrdinal_, std::move(readName_));
      resetGraph();
    }
    readOrdinal_ = ordinal;
    readName_ = std::move(name);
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
    readGraphs_.clear();
    lastGraph_ = nullptr;
    setIndex_.clear();
    sets_.clear();
    lastSet_ = 0;
    report_.combinedEdges = 0;
  }

  void readNode(const XML_Char** attributes) {
    const char* id = attribute(attributes, "id");
    if (id == nullptr) throw invalid("a node without an id");
    nodeId_ = id;
    nodeType_.clear();
    nodeName_.clear();
    nodeTitle_.clear();
    nodeProperties_.clear();
    labelTaken_ = false;
    nodeLabel_.clear();
    ++element_;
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
    edge_.directedData.clear();
    edge_.weight.clear();
    edge_.graph.clear();
    edge_.attributes.clear();
    ++element_;
  }

  void readData(const XML_Char** attributes) {
    const Element outer = parent();
    push(Element::kData);
    dataKey_ = nullptr;
    structuredData_ = false;
    graphicsData_ = false;
    if (outer != Element::kNode && outer != Element::kEdge && outer != Element::kGraph) return;
    const char* key = attribute(attributes, "key");
    const auto found = key == nullptr ? keyIndex_.end() : keyIndex_.find(std::string_view(key));
    if (found == keyIndex_.end()) {
      throw invalid("the data names the key " + std::string(key == nullptr ? "" : key) + ", which no key declares");
    }
    dataKey_ = &keys_[found->second];
    dataKeyIndex_ = found->second;
    dataOwner_ = outer;
    graphicsData_ = outer == Element::kNode && dataKey_->nodeRole == Role::kNodeGraphics;
    collect();
  }

  void finishData() {
    collecting_ = false;
    graphicsData_ = false;
    if (dataKey_ == nullptr || structuredData_) return;
    seenAt_[dataKeyIndex_] = element_;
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

  // Holds `text` of `key` for a fixed role: where the element gives the
  // role twice, the key declared first gives the value and the other's
  // goes to `asProperty`, as a key of that name but no role would.
  template <typename AsProperty>
  static void takeRole(CRoleData& role, const CKey& key, const std::string& text, AsProperty&& asProperty) {
    if (!role.held()) {
      role.key = &key;
      role.text = text;
    } else if (key.rank < role.key->rank) {
      asProperty(*role.key, role.text);
      role.key = &key;
      role.text = text;
    } else {
      asProperty(key, text);
    }
  }

  void nodeData(const CKey& key, const std::string& text) {
    const auto asProperty = [&](const CKey& other, const std::string& value) {
      nodeProperties_.emplace_back(other.name, valueOf(other, value));
    };
    switch (key.nodeRole) {
      case Role::kType: takeRole(nodeType_, key, text, asProperty); break;
      case Role::kName: takeRole(nodeName_, key, text, asProperty); break;
      case Role::kTitle: takeRole(nodeTitle_, key, text, asProperty); break;
      case Role::kNodeProperty: asProperty(key, text); break;
      default: break;
    }
  }

  void edgeData(const CKey& key, const std::string& text) {
    const auto asProperty = [&](const CKey& other, const std::string& value) {
      edge_.attributes.emplace_back(other.name, valueOf(other, value));
    };
    switch (key.edgeRole) {
      case Role::kWeight: takeRole(edge_.weight, key, text, asProperty); break;
      case Role::kGraph: takeRole(edge_.graph, key, text, asProperty); break;
      case Role::kDirected:
        if (!booleanOf(text)) throw invalid("an edge whose directed is " + text + ", not true or false");
        takeRole(edge_.directedData, key, text, asProperty);
        break;
      case Role::kEdgeAttribute: asProperty(key, text); break;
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

  // Whether the element gave the role that `key` has in `role`'s place, so
  // that its default stands in for nothing.
  static bool roleHeld(Role role, const CRoleData* type, const CRoleData* name, const CRoleData* title) noexcept {
    switch (role) {
      case Role::kType: return type->held();
      case Role::kName: return name->held();
      case Role::kTitle: return title->held();
      default: return false;
    }
  }

  // The node set of `type`, by its position in sets_: found through an
  // index, so that a file of many node sets costs one look-up a node.
  std::uint32_t setOf(const std::string& type) {
    if (!sets_.empty() && sets_[lastSet_]->typeName() == type) return lastSet_;
    auto found = setIndex_.find(type);
    if (found == setIndex_.end()) {
      CNodeSet& set = network_.nodeSets.emplace_back(CNodeSetKey(type));
      sets_.push_back(&set);
      found = setIndex_.emplace(type, static_cast<std::uint32_t>(sets_.size() - 1)).first;
    }
    lastSet_ = found->second;
    return lastSet_;
  }

  void finishNode() {
    // Defaults stand in for data the node did not give.
    for (const std::size_t k : nodeDefaults_) {
      const CKey& key = keys_[k];
      if (seenAt_[k] == element_ || roleHeld(key.nodeRole, &nodeType_, &nodeName_, &nodeTitle_)) continue;
      nodeData(key, *key.defaultValue);
    }
    const std::string type =
        nodeType_.held() && !nodeType_.text.empty() ? nodeType_.text : std::string(kGraphmlDefaultType);
    const std::uint32_t setIndex = setOf(type);
    CNodeSet& set = *sets_[setIndex];
    const std::string_view label = trimmedView(nodeLabel_, " \t\r\n");
    std::string id = nodeName_.held() && !nodeName_.text.empty() ? nodeName_.text
                     : !label.empty()                            ? std::string(label)
                                                                 : nodeId_;
    std::optional<std::string> title;
    if (nodeTitle_.held()) title = nodeTitle_.text;
    // Another program's nodes of one name stay apart, the name as a title.
    if (set.findNode(id) >= 0 && !isOwnGraphml(network_)) {
      if (!title) title = id;
      id = graphmlDistinctNodeId(set, id, nodeId_);
    }
    const CNodeRef node{setIndex, set.nodeCount()};
    if (!nodes_.add(nodeId_, node)) throw invalid("the node " + nodeId_ + " is declared twice");
    const std::int32_t index = network_.addNode(set, id);
    if (title || !nodeProperties_.empty()) {
      CNode& added = set.node(index);
      if (title) added.setTitle(std::move(*title));
      for (CAttribute& property : nodeProperties_) addProperty(added.editProperties(), std::move(property));
    }
  }

  const CNodeRef* nodeOf(std::string_view id) const { return ids_->find(id); }

  void finishEdge() {
    for (const std::size_t k : edgeDefaults_) {
      const CKey& key = keys_[k];
      if (seenAt_[k] == element_ || roleHeld(key.edgeRole, &edge_.weight, &edge_.graph, &edge_.directedData)) continue;
      edgeData(key, *key.defaultValue);
    }
    if (piece_ == nullptr) return placeWholeEdge();
    const CNodeRef* source = nodeOf(edge_.source);
    const CNodeRef* target = nodeOf(edge_.target);
    // Every node comes before the edges of a piece.
    if (source == nullptr || target == nullptr) throw CLeaveToOneParser();
    keepInPiece(*source, *target);
  }

  void placeWholeEdge() {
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
  CReadGraph& graphOf(std::uint32_t sourceSet, std::uint32_t targetSet, bool hasId, std::string_view id, bool undirected) {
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
      // The index stands for the network's search of its graphs: this read
      // alone makes them, and a key names each pair of sets and id once.
      CGraph& graph = network_.graphs.emplace_back();
      graph.descriptor = std::move(descriptor);
      graph.resize(rows.nodeCount(), columns.nodeCount());
      graph.setUndirected(undirected);
      CReadGraph& read = readGraphs_.emplace_back();
      read.graph = &graph;
      found = graphIndex_.emplace(std::move(key), &read).first;
    }
    lastGraph_ = found->second;
    lastSource_ = sourceSet;
    lastTarget_ = targetSet;
    lastHasId_ = hasId;
    lastId_.assign(id);
    return *lastGraph_;
  }

  std::optional<float> weightOf(const CEdgeRecord& record) const noexcept {
    if (!record.weight.held()) return 1.0f;
    const auto number = numberOf(record.weight.text);
    if (!number) return std::nullopt;
    return join_.countEdges ? 1.0f : toFiniteFloat(*number);
  }
  bool undirectedOf(const CEdgeRecord& record) const noexcept {
    if (record.directed) return !*record.directed;
    if (record.directedData.held()) return !*booleanOf(record.directedData.text);
    return undirectedDefault_;
  }

  void addEdge(CEdgeRecord& record, const CNodeRef& source, const CNodeRef& target) {
    const std::optional<float> weight = weightOf(record);
    if (!weight) throw invalidAt(record.line, "the weight " + record.weight.text + " of an edge is no number");
    const bool undirected = undirectedOf(record);
    CReadGraph& read = graphOf(source.set, target.set, record.graph.held(),
                               record.graph.held() ? std::string_view(record.graph.text) : std::string_view(), undirected);
    tally(read, undirected, source.index, target.index);
    if (placeEdge(*read.graph, source.index, target.index, *weight, record.attributes, undirected, join_, read.sums)) {
      ++report_.combinedEdges;
    }
  }

  // A graph is undirected while every edge it gets is: one directed edge
  // makes it directed, and its undirected edges, set both ways, stay so.
  static void tally(CReadGraph& read, bool undirected, std::int32_t source, std::int32_t target) {
    if (!undirected) {
      read.anyDirected = true;
      read.graph->setUndirected(false);
    } else if (source != target && read.graph->descriptor.isOneMode()) {
      ++read.undirectedPairs;
    }
  }

  // Puts the edge into `graph`, both ways when it is undirected within one
  // node set, each cell joined under `join` with the edge it holds; answers
  // whether a cell held one (the edge was combined).
  static bool placeEdge(CGraph& graph, std::int32_t source, std::int32_t target, float weight,
                        std::vector<CAttribute>& attributeList, bool undirected, const CJoinRule& join, CPairSums& sums) {
    CGraph::Edge edge(weight);
    if (!attributeList.empty()) {
      CAttributeList& attributes = edge.mutableAttributes();
      for (CAttribute& attribute : attributeList) addProperty(attributes, std::move(attribute));
    }
    bool combined = false;
    if (undirected && graph.descriptor.isOneMode() && source != target) {
      combined = joinCell(graph, target, source, CGraph::Edge(edge), join, sums);
    }
    return joinCell(graph, source, target, std::move(edge), join, sums) || combined;
  }

  // Sets `edge` at (row, column), joined with the edge there; answers whether
  // there was one. Replace takes the new edge whole; the other rules keep
  // the attributes of the edge there and change its weight.
  static bool joinCell(CGraph& graph, std::int32_t row, std::int32_t column, CGraph::Edge edge, const CJoinRule& join,
                       CPairSums& sums) {
    const CGraph::Edge* old = graph.findEdge(row, column);
    if (old == nullptr || join.combine == EdgeCombine::Replace) {
      graph.setEdge(row, column, std::move(edge));
      return old != nullptr;
    }
    float value = old->value;
    switch (join.combine) {
      case EdgeCombine::Keep: return true;
      case EdgeCombine::Max: value = std::max(value, edge.value); break;
      case EdgeCombine::Add: {
        const std::uint64_t cell = static_cast<std::uint64_t>(row) << 32 | static_cast<std::uint32_t>(column);
        const auto [sum, fresh] = sums.try_emplace(cell, static_cast<double>(old->value));
        sum->second += static_cast<double>(edge.value);
        value = toFiniteFloat(sum->second);
        break;
      }
      case EdgeCombine::Replace: break;
    }
    if (value == old->value) return true;
    CGraph::Edge joined(*old);
    joined.value = value;
    graph.setEdge(row, column, std::move(joined));
    return true;
  }

  // A piece's edge, its ends found: kept for the network to take later.
  void keepInPiece(const CNodeRef& source, const CNodeRef& target) {
    CPiece& piece = *piece_;
    const std::optional<float> weight = weightOf(edge_);
    if (!weight) throw CLeaveToOneParser();
    const std::string_view id = edge_.graph.held() ? std::string_view(edge_.graph.text) : std::string_view();
    const bool undirected = undirectedOf(edge_);
    if (piece.graphs.empty() || !sameGraph(piece.graphs[lastPieceGraph_], source, target, id)) {
      lastPieceGraph_ = piece.graphs.size();
      for (std::size_t k = 0; k < piece.graphs.size(); ++k) {
        if (sameGraph(piece.graphs[k], source, target, id)) lastPieceGraph_ = k;
      }
      if (lastPieceGraph_ == piece.graphs.size()) {
        piece.graphs.push_back({source.set, target.set, edge_.graph.held(), std::string(id), undirected});
      }
    }
    CPieceGraph& graph = piece.graphs[lastPieceGraph_];
    (undirected ? graph.anyUndirected : graph.anyDirected) = true;
    std::int32_t attributes = -1;
    if (!edge_.attributes.empty()) {
      attributes = static_cast<std::int32_t>(piece.attributes.size());
      piece.attributes.push_back(std::move(edge_.attributes));
    }
    piece.edges.push_back(
        {source.index, target.index, *weight, static_cast<std::uint32_t>(lastPieceGraph_), attributes, undirected});
  }
  bool sameGraph(const CPieceGraph& graph, const CNodeRef& source, const CNodeRef& target, std::string_view id) const {
    return graph.sourceSet == source.set && graph.targetSet == target.set && graph.hasId == edge_.graph.held() &&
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
    std::vector<std::vector<CReadGraph*>> graphsOf(pieces.size());
    std::vector<CReadGraph*> graphs;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      for (const CPieceGraph& named : pieces[i].graphs) {
        CReadGraph* read = &graphOf(named.sourceSet, named.targetSet, named.hasId, named.id, named.undirected);
        graphsOf[i].push_back(read);
        if (std::find(graphs.begin(), graphs.end(), read) == graphs.end()) graphs.push_back(read);
      }
    }
    std::vector<CAttribute> none;
    for (CReadGraph* read : graphs) {
      CGraph* graph = read->graph;
      bool attributed = false;
      bool undirected = false;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        for (std::size_t k = 0; k < pieces[i].graphs.size(); ++k) {
          if (graphsOf[i][k] != read) continue;
          undirected = undirected || pieces[i].graphs[k].anyUndirected;
          if (pieces[i].graphs[k].anyDirected) read->anyDirected = true;
        }
        for (const CPieceEdge& edge : pieces[i].edges) {
          if (edge.attributes >= 0 && graphsOf[i][edge.graph] == read) attributed = true;
        }
      }
      if (read->anyDirected) graph->setUndirected(false);
      // Undirected edges set two rows, and edge attributes live in a store
      // of the process's: those graphs take their edges one by one.
      const bool oneByOne = pool.threadCount() <= 1 || attributed || graph->blockBytes() != 0 ||
                            (undirected && graph->descriptor.isOneMode()) || graph->rowCount() == 0;
      if (oneByOne) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
          for (const CPieceEdge& edge : pieces[i].edges) {
            if (graphsOf[i][edge.graph] != read) continue;
            tally(*read, edge.undirected, edge.source, edge.target);
            if (placeEdge(*graph, edge.source, edge.target, edge.weight,
                          edge.attributes < 0 ? none : pieces[i].attributes[static_cast<std::size_t>(edge.attributes)],
                          edge.undirected, join_, read->sums)) {
              ++report_.combinedEdges;
            }
          }
        }
        continue;
      }
      // Each range of rows sees every edge in file order and places those of
      // its rows: a row gets its edges in the order one parser gives them,
      // joined with the sums of its own rows.
      graph->placeAllRows();
      const auto rowCount = static_cast<std::size_t>(graph->rowCount());
      const std::size_t ranges = std::min<std::size_t>(pool.threadCount(), rowCount);
      std::vector<CPairSums> sums(ranges);
      std::vector<std::int64_t> combined(ranges, 0);
      pool.run(ranges, [&](std::size_t r) {
        const auto from = static_cast<std::int32_t>(r * rowCount / ranges);
        const auto to = static_cast<std::int32_t>((r + 1) * rowCount / ranges);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
          const std::vector<CReadGraph*>& named = graphsOf[i];
          for (const CPieceEdge& edge : pieces[i].edges) {
            if (edge.source >= from && edge.source < to && named[edge.graph] == read &&
                joinCell(*graph, edge.source, edge.target, CGraph::Edge(edge.weight), join_, sums[r])) {
              ++combined[r];
            }
          }
        }
      });
      for (const std::int64_t count : combined) report_.combinedEdges += count;
      for (CPairSums& part : sums) read->sums.merge(part);
    }
  }

  XML_Parser parser_ = nullptr;
  std::optional<nsp_exception> failure_;
  std::string wanted_;
  bool matched_ = false;
  std::size_t graphsSeen_ = 0;
  std::size_t readOrdinal_ = 0;  // of the graph read
  std::string readName_;
  std::vector<std::pair<std::size_t, std::string>> leftOut_;  // by their order in the file
  bool inGraph_ = false;
  bool undirectedDefault_ = false;
  CJoinRule join_;
  CGraphmlReadReport report_;

  CNetwork network_;
  std::vector<Element> stack_;
  std::vector<CKey> keys_;
  CTextMap<std::size_t> keyIndex_;
  std::size_t currentKey_ = 0;
  std::uint32_t roleKeys_[static_cast<std::size_t>(Role::kGraphProperty) + 1] = {};  // keys so far of each role
  // The keys with a default, per domain, and for each key the element that
  // last gave it data: an element costs its own data and the defaults, not
  // a look at every key.
  std::vector<std::size_t> nodeDefaults_;
  std::vector<std::size_t> edgeDefaults_;
  std::vector<std::uint64_t> seenAt_;
  std::uint64_t element_ = 0;

  std::string text_;
  bool collecting_ = false;
  const CKey* dataKey_ = nullptr;
  std::size_t dataKeyIndex_ = 0;
  Element dataOwner_ = Element::kOther;
  bool structuredData_ = false;
  bool graphicsData_ = false;  // in yEd's drawing of a node
  bool labelTaken_ = false;    // the node's first label is read
  std::string nodeLabel_;

  std::string nodeId_;
  CRoleData nodeType_, nodeName_, nodeTitle_;
  std::vector<CAttribute> nodeProperties_;
  CFileNodeIds nodes_;
  const CFileNodeIds* ids_ = &nodes_;  // a piece's are the whole document's
  std::vector<CNodeSet*> sets_;  // by CNodeRef::set
  CTextMap<std::uint32_t> setIndex_;  // into sets_ by type
  std::uint32_t lastSet_ = 0;

  CEdgeRecord edge_;
  std::vector<CEdgeRecord> pending_;
  std::deque<CReadGraph> readGraphs_;
  std::unordered_map<std::string, CReadGraph*> graphIndex_;
  CReadGraph* lastGraph_ = nullptr;
  std::uint32_t lastSource_ = 0;
  std::uint32_t lastTarget_ = 0;
  bool lastHasId_ = false;
  std::string lastId_;

  std::string_view document_;  // when parsed whole
  bool suspendAtEdge_ = false;
  bool suspended_ = false;  // stopped at the first edge, for the pieces
  bool edgeWaits_ = false;  // ... whose tag ended in the same call
  std::size_t edgesStart_ = 0;
  std::string_view rootTag_;
  std::string_view graphTag_;
  CPiece* piece_ = nullptr;  // a piece's reader puts its edges here
  std::size_t lastPieceGraph_ = 0;
};

}  // namespace

CGraphmlReadReport readGraphmlFile(const std::string& path, CNetwork& network, const CGraphmlReadOptions& options) {
  CGraphmlReader reader(options);
  // A file read whole goes to expat in one call, where blocks would have it
  // scan a long token again with every block.
  if (const std::optional<CWholeFile> file = readWholeFile(path, 0)) {
    reader.parseDocument(file->text());
    applyGraphmlExtras(reader.network());
    network = std::move(reader.network());
    return reader.report();
  }
  std::ifstream in(path, std::ios::binary);
  checkStreamState(in);
  reader.parse([&](char* buffer, std::size_t size) {
    in.read(buffer, static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount());
  });
  applyGraphmlExtras(reader.network());
  network = std::move(reader.network());
  return reader.report();
}

CGraphmlReadReport readGraphmlText(std::string_view text, CNetwork& network, const CGraphmlReadOptions& options) {
  CGraphmlReader reader(options);
  reader.parseDocument(text);
  applyGraphmlExtras(reader.network());
  network = std::move(reader.network());
  return reader.report();
}

bool readGraphmlFile(const std::string& path, CNetwork& network, std::string_view graphId) {
  CGraphmlReadOptions options;
  options.graphId = graphId;
  return readGraphmlFile(path, network, options).matched;
}

bool readGraphmlText(std::string_view text, CNetwork& network, std::string_view graphId) {
  CGraphmlReadOptions options;
  options.graphId = graphId;
  return readGraphmlText(text, network, options).matched;
}

std::string graphmlReportText(const CGraphmlReadReport& report, std::string_view policy) {
  std::string text;
  if (report.combinedEdges > 0) {
    text += "; " + countText(report.combinedEdges, "parallel edge") + " combined (" + std::string(policy) + ")";
  }
  if (report.bothWaysEdges > 0) {
    text += "; " + countText(report.bothWaysEdges, "undirected edge") + " of directed graphs set both ways";
  }
  if (!report.graphsLeftOut.empty()) {
    std::string names;
    for (const std::string& name : report.graphsLeftOut) names += (names.empty() ? "" : ", ") + name;
    text += "; graphs left out: " + names;
  }
  return text;
}

namespace {

// Whether `head` is GraphML by its first element; nothing when it ends
// before that is known.
std::optional<bool> graphmlRoot(std::string_view head) noexcept {
  const auto skipPast = [&](std::string_view end) {
    const std::size_t at = head.find(end);
    if (at == std::string_view::npos) return false;
    head.remove_prefix(at + end.size());
    return true;
  };
  for (;;) {
    const std::size_t start = head.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return std::nullopt;
    if (head[start] != '<') return false;
    head.remove_prefix(start);
    if (head.size() < 4) return std::nullopt;
    if (head.starts_with("<?")) {
      if (!skipPast("?>")) return std::nullopt;
    } else if (head.starts_with("<!--")) {
      if (!skipPast("-->")) return std::nullopt;
    } else if (head.starts_with("<!")) {
      // A document type, with its internal subset in brackets.
      const std::size_t subset = head.find('[');
      const std::size_t close = head.find('>');
      if (close == std::string_view::npos) return std::nullopt;
      if (subset != std::string_view::npos && subset < close && !skipPast("]")) return std::nullopt;
      if (!skipPast(">")) return std::nullopt;
    } else {
      std::size_t end = 1;
      while (end < head.size() && std::string_view(" \t\r\n/>").find(head[end]) == std::string_view::npos) ++end;
      if (end == head.size()) return std::nullopt;
      std::string_view name = head.substr(1, end - 1);
      if (const std::size_t colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
      return name == "graphml";
    }
  }
}

// The characters of UTF-16 `bytes` (after its mark), those past ASCII as a
// byte no name holds: enough to know the first element by.
std::string asciiOfUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto high = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
    const auto low = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
    out.push_back(high == 0 && low < 0x80 ? static_cast<char>(low) : '\x80');
  }
  return out;
}

std::optional<bool> graphmlStart(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
    return graphmlRoot(asciiOfUtf16(head.substr(2), head[0] == '\xFE'));
  }
  return graphmlRoot(head);
}

}  // namespace

bool isGraphmlText(std::string_view head) noexcept {
  try {
    return graphmlStart(head).value_or(false);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool isGraphmlFile(const std::string& path) {
  // A root element comes early, after a prolog of any length: the start
  // read grows until it holds one, twice as long each time.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string head;
  for (std::size_t size = 64 * 1024;; size *= 2) {
    const std::size_t had = head.size();
    head.resize(size);
    in.read(head.data() + had, static_cast<std::streamsize>(size - had));
    head.resize(had + static_cast<std::size_t>(in.gcount()));
    const std::optional<bool> known = graphmlStart(head);
    if (known) return *known;
    if (!in) return false;
  }
}
