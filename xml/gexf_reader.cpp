/*
 * Builds a network from GEXF text in a single pass: expat calls the static handlers, these call
 * start and end, and the members hold what has been met so far. Declarations fill nodeKeys_ and
 * edgeKeys_, the values of an open node or edge gather in values_ by the key's position, and
 * finishNode or finishEdge turns them into properties when the element closes. Edges met before
 * their nodes wait in pending_ until the text has been parsed. The structure text is applied last,
 * and the caller's network is assigned only after read has returned.
 */
#include "xml/gexf_reader.h"

#include <expat.h>

#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/file_input_stream.h"
#include "base/nsp_exception.h"
#include "base/text.h"
#include "model/graph_filler.h"
#include "xml/expat_guard.h"
#include "xml/gexf_format.h"
#include "xml/graphml_extras.h"

namespace {

// XML_Parse takes its length as an int, so a text of any size is fed in blocks of 1 MiB.
constexpr std::size_t kReadBlock = 1 << 20;

// What a node's attribute stands for.
enum class Role { kProperty, kType, kTitle };

// A declaration's position in its vector is also the position of its value in values_.
struct CDeclared {
  std::string title;
  bool real = false;
  // Empty when nothing was declared: a missing value then gives no property, while a declared
  // empty default gives an empty one.
  std::optional<std::string> defaultValue;
  Role role = Role::kProperty;
};

// A node by its set's position among the network's and its own in the set.
struct CNodeRef {
  std::uint32_t set;
  std::int32_t index;
};

// Holds copies of all an edge needs, because expat's strings last only as long as the handler call
// and an edge may wait in pending_ far longer.
struct CGexfEdge {
  std::string source;
  std::string target;
  std::string weight;
  // Tells a missing weight, which becomes 1, from weight="", which is put to the number test.
  bool hasWeight = false;
  std::string kind;
  // Empty when the edge has no type of its own; addEdge then takes undirectedDefault_.
  std::optional<bool> undirected;
  std::vector<CAttribute> attributes;
  // Taken when the edge opens: a pending edge is judged after the parse, when the parser's own
  // line is that of the document's end.
  std::uint64_t line = 0;
};

// Whose values are being read. It returns to kOutside as soon as a node or edge is finished, so
// that neither can be finished twice.
enum class Place { kOutside, kNode, kEdge };

// The name after any namespace prefix.
std::string_view localName(std::string_view name) noexcept {
  // The parser is made without namespace handling, so names arrive with their prefix:
  // "tabulink:network" gives "network" here.
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}
bool isViz(std::string_view name) noexcept { return name.starts_with("viz:"); }

// Expat lists names and values in turn and ends the list with a null, hence the step of two. The
// answer is null for a missing attribute and points into expat's memory, so what must outlast the
// handler has to be copied.
const char* attributeOf(const XML_Char** attributes, std::string_view name) noexcept {
  for (const XML_Char** at = attributes; *at != nullptr; at += 2) {
    if (localName(at[0]) == name) return at[1];
  }
  return nullptr;
}

// Serves one document: after its last block the parser takes no more text, and the counters and
// tables are not reset.
class CGexfReader {
public:
  CGexfReader() {
    parser_ = XML_ParserCreate(nullptr);
    if (parser_ == nullptr) throw nsp_exception("Not enough memory for the GEXF reader");
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &CGexfReader::onStart, &CGexfReader::onEnd);
    XML_SetCharacterDataHandler(parser_, &CGexfReader::onText);
  }
  ~CGexfReader() { XML_ParserFree(parser_); }
  // The parser holds this object's address as its user data and is freed by the destructor, so a
  // copy would share both; with these deleted there is no implicit move either.
  CGexfReader(const CGexfReader&) = delete;
  CGexfReader& operator=(const CGexfReader&) = delete;

  std::int64_t read(std::string_view text) {
    for (std::size_t at = 0;;) {
      const std::size_t size = std::min(kReadBlock, text.size() - at);
      // A text of exactly 1 MiB is one block that is also the last. An empty text still makes one
      // call of size 0, in which expat reports that no element was found.
      const bool last = at + size == text.size();
      const XML_Status status = XML_Parse(parser_, text.data() + at, static_cast<int>(size), last);
      // Must come before the status test: a stopped parser also answers with an error, and its
      // "parsing aborted" would hide the real reason.
      if (failure_) throw *failure_;
      if (status == XML_STATUS_ERROR) throw invalid(XML_ErrorString(XML_GetErrorCode(parser_)));
      at += size;
      if (last) break;
    }
    if (!sawGraph_) throw nsp_exception("Invalid GEXF: the document holds no graph element.");
    // By now every node is known, so an end that is still missing is an error and the edge is not
    // put off again.
    for (CGexfEdge& edge : pending_) addEdge(edge, true);
    filler_.finish();
    // Has to wait for the nodes and graphs to be in place, since it orders those that exist and
    // adds the ones the document could not show.
    if (structure_) applyNetworkExtras(network_, std::move(*structure_), "GEXF");
    return passedOver_;
  }

  CNetwork& network() noexcept { return network_; }

private:
  nsp_exception invalidAt(std::uint64_t line, const std::string& reason) const {
    return nsp_exception("Invalid GEXF at line " + intToText(static_cast<std::int64_t>(line)) + ": " + reason);
  }
  nsp_exception invalid(const std::string& reason) const {
    return invalidAt(XML_GetCurrentLineNumber(parser_), reason);
  }

  template <typename Work>
  static void guarded(void* self, Work&& work) {
    auto& reader = *static_cast<CGexfReader*>(self);
    guardExpatHandler(reader.parser_, reader.failure_, "Not enough memory for the GEXF file", [&] { work(reader); });
  }
  static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    guarded(self, [&](CGexfReader& reader) { reader.start(name, attributes); });
  }
  static void XMLCALL onEnd(void* self, const XML_Char* name) {
    guarded(self, [&](CGexfReader& reader) { reader.end(name); });
  }
  static void XMLCALL onText(void* self, const XML_Char* text, int length) {
    auto& reader = *static_cast<CGexfReader*>(self);
    if (reader.collecting_) reader.text_.append(text, static_cast<std::size_t>(length));
  }

  // depth_ counts every element, skipped ones too, and end takes each off again; the root has
  // depth 1. The viz test looks at the full name because the tests after it see only the local
  // one.
  void start(std::string_view fullName, const XML_Char** attributes) {
    ++depth_;
    if (skipDepth_ > 0) return;
    const std::string_view name = localName(fullName);
    if (depth_ == 1) {
      if (name != "gexf") throw invalid("the root element is " + std::string(fullName) + ", not gexf");
      return;
    }
    if (isViz(fullName) || name == "spells" || name == "spell" || (name == "graph" && sawGraph_)) return skip();
    if (name == "graph") return startGraph(attributes);
    if (name == "attributes") return startDeclarations(attributes);
    if (name == "attribute" && declaring_ != nullptr) return declare(attributes);
    if (name == "default" && declaring_ != nullptr) {
      // Turns on onText, which appends, because expat may hand over one text in several pieces;
      // hence text_ is emptied first.
      collecting_ = true;
      text_.clear();
      return;
    }
    if (name == "node") return startNode(attributes);
    if (name == "edge") return startEdge(attributes);
    if (name == "attvalue") return readValue(attributes);
    // Depth 3 is gexf, meta and then the element itself, so descriptions lying deeper are not
    // taken for the network's id.
    if ((name == "description" || fullName == kGexfStructureElement) && depth_ == 3) {
      collecting_ = true;
      text_.clear();
    }
  }

  void end(std::string_view fullName) {
    const int depth = depth_--;
    if (skipDepth_ > 0) {
      // A spells element at depth 5 sets skipDepth_ to 5. Its spell at depth 6 opens and closes
      // with the skip in force, and only the end at depth 5 lifts it.
      if (depth == skipDepth_) skipDepth_ = 0;
      return;
    }
    const std::string_view name = localName(fullName);
    if (name == "default" && declaring_ != nullptr && !declaring_->empty()) {
      declaring_->back().defaultValue = text_;
      collecting_ = false;
    } else if (name == "attributes") {
      // Roles can be settled only when the block is complete, since a later title may take the
      // role from an earlier one.
      if (declaring_ == &nodeKeys_) assignRoles();
      declaring_ = nullptr;
    } else if (name == "node" && place_ == Place::kNode) {
      finishNode();
    } else if (name == "edge" && place_ == Place::kEdge) {
      finishEdge();
    } else if (name == "description" && collecting_) {
      network_.id = trimmed(text_, " \t\r\n");
      collecting_ = false;
    } else if (fullName == kGexfStructureElement && collecting_) {
      structure_ = std::move(text_);
      collecting_ = false;
    }
  }

  // depth_ already includes the element, so its own end tag ends the skip. The whole subtree
  // counts as one thing passed over.
  void skip() {
    skipDepth_ = depth_;
    ++passedOver_;
  }

  void startGraph(const XML_Char** attributes) {
    sawGraph_ = true;
    const char* type = attributeOf(attributes, "defaultedgetype");
    // Without a defaultedgetype edges are directed; any value but "directed" makes them
    // undirected. The same rule holds for an edge's own type.
    undirectedDefault_ = type != nullptr && std::string_view(type) != "directed";
    const char* mode = attributeOf(attributes, "mode");
    if (mode != nullptr && std::string_view(mode) == "dynamic") ++passedOver_;
  }

  void startDeclarations(const XML_Char** attributes) {
    const char* kind = attributeOf(attributes, "class");
    const char* mode = attributeOf(attributes, "mode");
    if (mode != nullptr && std::string_view(mode) == "dynamic") ++passedOver_;
    // Any class but "edge", a missing one included, declares for nodes. declaring_ is null outside
    // an attributes element, which is how start knows to pass by a stray attribute or default.
    declaring_ = kind != nullptr && std::string_view(kind) == "edge" ? &edgeKeys_ : &nodeKeys_;
    declaringIndex_ = declaring_ == &edgeKeys_ ? &edgeIndex_ : &nodeIndex_;
  }

  void declare(const XML_Char** attributes) {
    const char* id = attributeOf(attributes, "id");
    const char* title = attributeOf(attributes, "title");
    const char* type = attributeOf(attributes, "type");
    if (id == nullptr) throw invalid("an attribute without an id");
    const std::string_view kind = type == nullptr ? "string" : type;
    // Only marks the values as possible reals; collectValues still tests each text. Other types,
    // such as boolean, stay text.
    const bool real = kind == "double" || kind == "float" || kind == "integer" || kind == "long" || kind == "short" ||
                      kind == "byte" || kind == "bigdecimal" || kind == "biginteger";
    (*declaringIndex_)[id] = declaring_->size();
    declaring_->push_back({title != nullptr ? title : id, real, std::nullopt});
  }

  // The node set is the attribute titled "tabulink.type" where one is, else
  // the one titled "type"; then a "type" is a property. So for the title.
  void assignRoles() {
    // A document may have several node blocks, and this runs at the end of each over all keys so
    // far, so the earlier choice is cleared first.
    for (CDeclared& key : nodeKeys_) key.role = Role::kProperty;
    const std::pair<std::string_view, Role> roles[] = {{kGexfTypeAttribute, Role::kType},
                                                       {kGexfTitleAttribute, Role::kTitle}};
    for (const auto& [name, role] : roles) {
      const std::string own = graphmlRoleKeyName(name, true);
      CDeclared* chosen = nullptr;
      for (CDeclared& key : nodeKeys_) {
        // With the titles "type" and then "tabulink.type", the first is chosen and then replaced,
        // which leaves "type" a property. In the other order "type" cannot displace the choice
        // already made.
        if (key.title == own || (key.title == name && chosen == nullptr)) chosen = &key;
      }
      if (chosen != nullptr) chosen->role = role;
    }
  }

  // Each time attribute counts by itself: an edge with both start and end adds 2.
  void passOverDynamic(const XML_Char** attributes) {
    for (const char* time : {"start", "end", "startopen", "endopen", "timestamp", "timestamps"}) {
      if (attributeOf(attributes, time) != nullptr) ++passedOver_;
    }
  }

  void startNode(const XML_Char** attributes) {
    if (place_ == Place::kNode) finishNode();  // a parent node is whole before its children
    const char* id = attributeOf(attributes, "id");
    if (id == nullptr) throw invalid("a node without an id");
    const char* label = attributeOf(attributes, "label");
    nodeId_ = id;
    // An empty label is still a label and becomes the node's id; only a missing one lets the GEXF
    // id stand in.
    nodeLabel_ = label != nullptr ? std::optional<std::string>(label) : std::nullopt;
    // One empty place for each key declared so far, which also clears the values of the element
    // before.
    values_.assign(nodeKeys_.size(), std::nullopt);
    place_ = Place::kNode;
    passOverDynamic(attributes);
  }

  void startEdge(const XML_Char** attributes) {
    // A fresh edge, since the last one may have been moved into pending_ or had its attributes
    // moved out.
    edge_ = CGexfEdge();
    edge_.line = XML_GetCurrentLineNumber(parser_);
    const char* source = attributeOf(attributes, "source");
    const char* target = attributeOf(attributes, "target");
    if (source == nullptr) throw invalid("an edge without a source");
    if (target == nullptr) throw invalid("an edge without a target");
    edge_.source = source;
    edge_.target = target;
    if (const char* weight = attributeOf(attributes, "weight")) {
      edge_.weight = weight;
      edge_.hasWeight = true;
    }
    if (const char* kind = attributeOf(attributes, "kind")) edge_.kind = kind;
    if (const char* type = attributeOf(attributes, "type")) edge_.undirected = std::string_view(type) != "directed";
    values_.assign(edgeKeys_.size(), std::nullopt);
    place_ = Place::kEdge;
    passOverDynamic(attributes);
  }

  void readValue(const XML_Char** attributes) {
    // A node's values are taken only until its first child node opens, as that finishes the
    // parent.
    if (place_ == Place::kOutside) return;
    const char* key = attributeOf(attributes, "for");
    if (key == nullptr) key = attributeOf(attributes, "id");  // as GEXF 1.1 names it
    const char* value = attributeOf(attributes, "value");
    // Node and edge declarations number their ids separately, so the id "0" may stand for one
    // attribute on a node and another on an edge.
    const auto& index = place_ == Place::kNode ? nodeIndex_ : edgeIndex_;
    const auto found = key == nullptr ? index.end() : index.find(key);
    if (found == index.end()) {
      throw invalid("the value names the attribute " + std::string(key == nullptr ? "" : key) +
                    ", which no attribute declares");
    }
    passOverDynamic(attributes);
    // A missing value attribute counts as an empty text given, so the default does not stand in
    // for it. A key declared after the element opened has no place in values_.
    if (found->second < values_.size()) values_[found->second] = value != nullptr ? value : "";
  }

  // The values of the node or edge, defaults standing in, as properties.
  void collectValues(const std::vector<CDeclared>& keys, std::vector<CAttribute>& out, std::string* type,
                     std::string* title) {
    // Goes by the keys and not by the values read, so defaults are found and properties come in
    // the order of declaration. Edges pass null for type and title, and their attributes of those
    // names stay properties.
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const std::optional<std::string>& given = k < values_.size() ? values_[k] : std::nullopt;
      const std::optional<std::string>& text = given ? given : keys[k].defaultValue;
      if (!text) continue;
      if (type != nullptr && keys[k].role == Role::kType) {
        *type = *text;
      } else if (title != nullptr && keys[k].role == Role::kTitle) {
        *title = *text;
      } else if (keys[k].real && !std::isnan(wholeNumber(*text))) {
        out.emplace_back(keys[k].title, CData(textToReal(*text)));
      } else {
        // Also takes the text of a numeric key that is no number: under "double", "41.5" becomes a
        // real and "n/a" stays text.
        out.emplace_back(keys[k].title, CData(*text));
      }
    }
  }

  void finishNode() {
    place_ = Place::kOutside;
    std::vector<CAttribute> properties;
    std::string type;
    std::string title;
    collectValues(nodeKeys_, properties, &type, &title);
    CNodeSet& set = network_.addNodeSet(CNodeSetKey(type.empty() ? std::string(kGexfDefaultType) : type), 0);
    // The count before the node is added is the index it will get: 2 in a set that holds two
    // nodes.
    const CNodeRef ref{static_cast<std::uint32_t>(network_.positionOf(set)), set.nodeCount()};
    // Goes by the GEXF id, which edges refer to, and not by the label, which nodes of different
    // sets may share.
    if (!nodes_.emplace(nodeId_, ref).second) throw invalid("the node " + nodeId_ + " is declared twice");
    const std::int32_t index = network_.addNode(set, nodeLabel_ ? *nodeLabel_ : nodeId_);
    CNode& node = set.node(index);
    if (!title.empty()) node.setTitle(title);
    for (CAttribute& property : properties) addProperty(node.editProperties(), std::move(property));
  }

  void finishEdge() {
    place_ = Place::kOutside;
    collectValues(edgeKeys_, edge_.attributes, nullptr, nullptr);
    addEdge(edge_, false);
  }

  // Comes with last false as an edge closes and true for the pending ones. The weight is tested
  // only once both ends are found, so a missing node is reported before a bad weight.
  void addEdge(CGexfEdge& edge, bool last) {
    const auto source = nodes_.find(edge.source);
    const auto target = nodes_.find(edge.target);
    if (source == nodes_.end() || target == nodes_.end()) {
      if (!last) return pending_.push_back(std::move(edge));
      const bool sourceMissing = source == nodes_.end();
      throw invalidAt(edge.line, "the edge's " + std::string(sourceMissing ? "source " : "target ") +
                                     (sourceMissing ? edge.source : edge.target) + " is no node of the graph");
    }
    float weight = 1.0f;
    if (edge.hasWeight) {
      weight = wholeNumber(trimmedView(edge.weight, " \t\r\n"));
      if (std::isnan(weight)) throw invalidAt(edge.line, "the weight " + edge.weight + " of an edge is no number");
    }
    const bool undirected = edge.undirected ? *edge.undirected : undirectedDefault_;
    // An edge without a kind goes to the graph with the default id, such as "task x task" between
    // nodes of the set task.
    const std::size_t graph = filler_.graphOf(network_.nodeSets[source->second.set],
                                              network_.nodeSets[target->second.set], edge.kind, undirected);
    CGraph::Edge placed(weight);
    if (!edge.attributes.empty()) {
      CAttributeList& attributes = placed.mutableAttributes();
      for (CAttribute& attribute : edge.attributes) addProperty(attributes, std::move(attribute));
    }
    filler_.place(graph, source->second.index, target->second.index, std::move(placed));
  }

  XML_Parser parser_ = nullptr;
  std::optional<nsp_exception> failure_;
  CNetwork network_;
  int depth_ = 0;
  int skipDepth_ = 0;
  bool sawGraph_ = false;
  bool undirectedDefault_ = false;
  bool collecting_ = false;
  std::string text_;
  std::optional<std::string> structure_;
  std::vector<CDeclared> nodeKeys_;
  std::vector<CDeclared> edgeKeys_;
  std::unordered_map<std::string, std::size_t> nodeIndex_;
  std::unordered_map<std::string, std::size_t> edgeIndex_;
  std::vector<CDeclared>* declaring_ = nullptr;
  std::unordered_map<std::string, std::size_t>* declaringIndex_ = nullptr;
  Place place_ = Place::kOutside;
  std::string nodeId_;
  std::optional<std::string> nodeLabel_;
  std::vector<std::optional<std::string>> values_;
  CGexfEdge edge_;
  std::unordered_map<std::string, CNodeRef> nodes_;
  std::vector<CGexfEdge> pending_;
  // Has to be declared after network_, which it is built on, as members are initialised in the
  // order of declaration.
  CGraphFiller filler_{network_};
  std::int64_t passedOver_ = 0;
};

}  // namespace

std::int64_t readGexfText(std::string_view text, CNetwork& network) {
  CGexfReader reader;
  const std::int64_t passedOver = reader.read(text);
  // Reached only when read has not thrown, so a refused document leaves the caller's network
  // alone.
  network = std::move(reader.network());
  return passedOver;
}

std::int64_t readGexfFile(const std::string& path, CNetwork& network) {
  CFileInputStream in(path);
  checkStreamState(in);
  std::string text;
  // The loop goes by gcount because a short last block fails the stream and yet holds data: 5000
  // bytes come as 4096, then 904, then 0.
  char block[4096];
  while (in.read(block, sizeof block), in.gcount() > 0) text.append(block, static_cast<std::size_t>(in.gcount()));
  // A read the disk fails (a folder's too) leaves no part of the document.
  if (in.bad()) throw nsp_exception(std::string(kCouldNotOpenText));
  return readGexfText(text, network);
}

bool isGexfText(std::string_view head) noexcept {
  // Steps over a UTF-8 byte order mark, which would otherwise hide the first tag.
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  for (;;) {
    const std::size_t start = head.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || head[start] != '<') return false;
    head.remove_prefix(start);
    // The comment test must precede the one for "<!", or a ">" inside a comment would end it. An
    // empty end means that a tag has been reached, the root's.
    std::string_view end = head.starts_with("<?")     ? "?>"
                           : head.starts_with("<!--") ? "-->"
                           : head.starts_with("<!")   ? ">"
                                                      : "";
    if (end.empty()) {
      std::size_t stop = 1;
      while (stop < head.size() && std::string_view(" \t\r\n/>").find(head[stop]) == std::string_view::npos) ++stop;
      // The name must be followed by something within head: a head cut off right after "<gexf"
      // could go on to a longer name, so it is answered with false.
      return localName(head.substr(1, stop - 1)) == "gexf" && stop < head.size();
    }
    const std::size_t at = head.find(end);
    if (at == std::string_view::npos) return false;
    head.remove_prefix(at + end.size());
  }
}
