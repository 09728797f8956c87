#pragma once

// The GraphML reader's parser, shared by its parts: graphml_reader.cpp
// drives expat over a document and gives the network out;
// graphml_keys.cpp reads the keys and their roles; graphml_elements.cpp
// handles the other elements and places the edges; graphml_pieces.cpp cuts
// a large document's edges into pieces read on the worker pool's threads and
// takes what they read, in file order.

#include <expat.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/nsp_exception.h"
#include "base/worker_pool.h"
#include "model/network.h"
#include "xml/expat_guard.h"
#include "xml/graphml_keys.h"
#include "xml/graphml_node_ids.h"
#include "xml/graphml_reader.h"

namespace graphml_read {

// A stream is given to expat in blocks that double from this size, so that
// a token longer than a block is rescanned a few times rather than once a
// block.
inline constexpr std::size_t kReadBlock = 1 << 20;
inline constexpr std::size_t kLargestReadBlock = std::size_t{64} << 20;
// A document in memory is given to expat in one call, or in calls this long
// where its int sizes cannot hold it.
inline constexpr std::size_t kLargestCall = std::size_t{1} << 30;
inline constexpr char kNamespaceSeparator = ' ';
// Documents from this size on are read on the worker pool's threads, their
// edges in pieces of about this size.
inline constexpr std::size_t kParallelBytes = std::size_t{2} << 20;
inline constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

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
inline constexpr std::string_view kYedNodeLabel = "http://www.yworks.com/xml/graphml NodeLabel";

class CGraphmlReader {
public:
  // A reader of a whole document.
  explicit CGraphmlReader(const CGraphmlReadOptions& options)
      : wanted_(options.graphId),
        join_{options.combine, options.countEdges},
        pool_(options.pool != nullptr ? *options.pool : CWorkerPool::callerOnly()) {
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
        pool_(whole.pool_),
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
  void parseDocument(std::string_view document);

  CNetwork& network() noexcept { return network_; }
  CWorkerPool& pool() const noexcept { return pool_; }
  // What the read did beyond the network; once the parse is done.
  CGraphmlReadReport report();

private:
  void create(const char* encoding);

  void check(XML_Status status);

  nsp_exception invalid(const std::string& reason) const { return invalidAt(line(), reason); }
  static nsp_exception invalidAt(std::uint64_t line, const std::string& reason);
  std::uint64_t line() const { return XML_GetCurrentLineNumber(parser_); }

  // A failure stops the parse and is raised once XML_ParseBuffer returns.
  template <typename Work>
  static void guarded(void* self, Work&& work) {
    auto& reader = *static_cast<CGraphmlReader*>(self);
    guardExpatHandler(reader.parser_, reader.failure_, "Not enough memory for the GraphML file", [&] {
      try {
        work(reader);
      } catch (const CLeaveToOneParser&) {
        throw nsp_exception("Left to one parser");
      }
    });
  }
  static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes);
  static void XMLCALL onEnd(void* self, const XML_Char*);
  static void XMLCALL onText(void* self, const XML_Char* text, int length);
  static void XMLCALL onSkippedEntity(void* self, const XML_Char* name, int parameter);
  static int XMLCALL onExternalEntity(XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char* systemId,
                                      const XML_Char*);
  // Windows-1252, which expat does not know: every byte one character.
  static int XMLCALL onUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info);
  // Pieces are parsed as UTF-8 without a document type: a document of
  // another encoding, or with a DTD of its own, is read on one parser.
  static void XMLCALL onDeclaration(void* self, const XML_Char*, const XML_Char* encoding, int);
  static void XMLCALL onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int);
  // The local name of a GraphML element; empty for one of another namespace.
  static std::string_view graphmlName(std::string_view name) noexcept;

  static const char* attribute(const XML_Char** attributes, std::string_view name) noexcept;

  Element parent() const noexcept { return stack_.empty() ? Element::kOther : stack_.back(); }

  // The start tag being parsed, as the document has it.
  std::string_view currentTag() const;

  void start(std::string_view fullName, const XML_Char** attributes);

  // The first edge of the graph read: the parse stops after this tag, for
  // the pieces to read the edges from here on, when the graph is one that no
  // later one can replace.
  void suspend();

  // A piece starts with the document's root and graph tags, and holds edges
  // only until the graph ends: anything else (a node, data of the graph, a
  // second graph) is read by the whole document's parser. Answers whether
  // start() goes on.
  bool startInPiece(std::string_view fullName);

  void push(Element element) { stack_.push_back(element); }
  void collect();

  void end();
  void readKey(const XML_Char** attributes);

  void finishDefault();

  // Every key of a fixed name and type has the reader's role, ranked in
  // the order declared: keys of one name and several types are one value.
  Role nodeRoleOf(CKey& key, std::string_view type);
  Role edgeRoleOf(CKey& key, std::string_view type);
  Role ranked(CKey& key, Role role);

  void readGraph(Element outer, const XML_Char** attributes);

  void resetGraph();

  void readNode(const XML_Char** attributes);

  void readEdge(const XML_Char** attributes);

  void readData(const XML_Char** attributes);

  void finishData();

  CData valueOf(const CKey& key, const std::string& text) const;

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

  void nodeData(const CKey& key, const std::string& text);

  void edgeData(const CKey& key, const std::string& text);

  void graphData(const CKey& key, const std::string& text);

  // Whether the element gave the role that `key` has in `role`'s place, so
  // that its default stands in for nothing.
  static bool roleHeld(Role role, const CRoleData* type, const CRoleData* name, const CRoleData* title) noexcept;

  // The node set of `type`, by its position in sets_: found through an
  // index, so that a file of many node sets costs one look-up a node.
  std::uint32_t setOf(const std::string& type);

  void finishNode();

  const CNodeRef* nodeOf(std::string_view id) const { return ids_->find(id); }

  void finishEdge();

  void placeWholeEdge();

  // The graph of an edge between nodes of these sets with this graph id
  // (none: the default id); the last one found is asked first, since edges
  // of one graph mostly come together.
  CReadGraph& graphOf(std::uint32_t sourceSet, std::uint32_t targetSet, bool hasId, std::string_view id,
                      bool undirected);

  std::optional<float> weightOf(const CEdgeRecord& record) const noexcept;
  bool undirectedOf(const CEdgeRecord& record) const noexcept;

  void addEdge(CEdgeRecord& record, const CNodeRef& source, const CNodeRef& target);

  // A graph is undirected while every edge it gets is: one directed edge
  // makes it directed, and its undirected edges, set both ways, stay so.
  static void tally(CReadGraph& read, bool undirected, std::int32_t source, std::int32_t target);

  // Puts the edge into `graph`, both ways when it is undirected within one
  // node set, each cell joined under `join` with the edge it holds; answers
  // whether a cell held one (the edge was combined).
  static bool placeEdge(CGraph& graph, std::int32_t source, std::int32_t target, float weight,
                        std::vector<CAttribute>& attributeList, bool undirected, const CJoinRule& join,
                        CPairSums& sums);

  // Sets `edge` at (row, column), joined with the edge there; answers whether
  // there was one. Replace takes the new edge whole; the other rules keep
  // the attributes of the edge there and change its weight.
  static bool joinCell(CGraph& graph, std::int32_t row, std::int32_t column, CGraph::Edge edge, const CJoinRule& join,
                       CPairSums& sums);

  // A piece's edge, its ends found: kept for the network to take later.
  void keepInPiece(const CNodeRef& source, const CNodeRef& target);
  bool sameGraph(const CPieceGraph& graph, const CNodeRef& source, const CNodeRef& target, std::string_view id) const;

  void finish();

  // The name of the tag at the start of `tag` ("<name ...").
  static std::string_view tagName(std::string_view tag) noexcept;
  static bool endsName(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
  }

  // Parses `bytes` in blocks that expat's int sizes can hold.
  bool feed(std::string_view bytes, bool last);

  // A piece: the document's root and graph tags, then `bytes`, then
  // `closing` (empty for the last piece, which closes them itself).
  bool parsePiece(std::string_view opening, std::string_view bytes, std::string_view closing);

  // Reads the edges from edgesStart_ on in pieces on the pool's threads and
  // gives the network what they read, as this parser would have; false,
  // with the network as it was, when a piece cannot be read so. Pieces start
  // at a "<edge": one that stands in a comment, a CDATA section or a
  // processing instruction leaves the piece before it unclosed, which fails.
  bool readPieces(CWorkerPool& pool);

  // The pieces' edges into the network, as they would have gone one by one.
  void takePieces(std::vector<CPiece>& pieces, CWorkerPool& pool);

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
  std::vector<CNodeSet*> sets_;        // by CNodeRef::set
  CTextMap<std::uint32_t> setIndex_;   // into sets_ by type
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
  CWorkerPool& pool_;        // a large document's pieces are read on it
  CPiece* piece_ = nullptr;  // a piece's reader puts its edges here
  std::size_t lastPieceGraph_ = 0;
};

}  // namespace graphml_read
