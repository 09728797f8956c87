/*
 * These handlers turn GraphML tags, as Expat reports them, into the nodes, sets, graphs and edges
 * of network_. A stack of open elements decides what a tag means. The start handler fills a
 * scratch node or edge, data elements add to it, and the end handler finishes it and places it.
 * Keys must be declared before the data that names them. Edges whose nodes are not known yet wait
 * in pending_. In piece mode edges are kept aside instead, and every node must already be known.
 */
#include "xml/graphml_reader_impl.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "base/utf8.h"
#include "xml/graphml_extras.h"
#include "xml/graphml_format.h"

namespace graphml_read {

// Splits at the last separator. A name without a namespace is taken as GraphML's, while one from a
// foreign namespace becomes an empty view, which matches none of the tag names that start()
// compares.
std::string_view CGraphmlReader::graphmlName(std::string_view name) noexcept {
  const std::size_t separator = name.rfind(kNamespaceSeparator);
  if (separator == std::string_view::npos) return name;
  return name.substr(0, separator) == kGraphmlNamespace ? name.substr(separator + 1) : std::string_view();
}

// Expat passes names and values alternately and ends the array with a null, hence the step of two.
// The result points into Expat's memory and holds only during the handler, so callers copy what
// they keep. Null means the attribute is absent, which differs from an empty value.
const char* CGraphmlReader::attribute(const XML_Char** attributes, std::string_view name) noexcept {
  for (const XML_Char** at = attributes; *at != nullptr; at += 2) {
    if (name == at[0]) return at[1];
  }
  return nullptr;
}

// Byte positions count from the start of the parser's input, so they fit document_ only while the
// parser is fed that same text from its beginning. The view lives as long as document_ does.
std::string_view CGraphmlReader::currentTag() const {
  const auto at = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_));
  return document_.substr(at, static_cast<std::size_t>(XML_GetCurrentByteCount(parser_)));
}

// Each path that goes on to read an element pushes one entry on stack_, which end() pops again. An
// entry left out or pushed twice would make end() finish the wrong kind of element.
void CGraphmlReader::start(std::string_view fullName, const XML_Char** attributes) {
  if (piece_ != nullptr && !startInPiece(fullName)) return;
  const std::string_view name = graphmlName(fullName);
  if (stack_.empty()) {
    if (name != "graphml") throw invalid("the root element is " + std::string(fullName) + ", not graphml");
    stack_.push_back(Element::kGraphml);
    if (suspendAtEdge_) rootTag_ = currentTag();
    return;
  }
  // Skipped and data content is dealt with before any name is compared, so a node or edge tag
  // inside a skipped graph or inside data is never read as part of the network.
  const Element outer = parent();
  if (outer == Element::kSkipped || outer == Element::kData || outer == Element::kLabel) {
    // A skipped graph's content, or data whose content is further XML.
    if (outer == Element::kData) structuredData_ = true;
    // The label may sit several levels deep in the graphics data, below elements already marked as
    // skipped, so the test runs at every depth. Only the first label counts: labelTaken_ is set
    // when it ends and cleared by the next node.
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

void CGraphmlReader::collect() {
  text_.clear();
  collecting_ = true;
}

// The entry is popped first, so the finishing methods run with the enclosing element on top of the
// stack.
void CGraphmlReader::end() {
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

// The first graph is always read, in case the wanted one never appears, and a later graph replaces
// it only if it is the first match for wanted_. With wanted_ "b" and graphs a, b, b, the reader
// takes a, drops it for the first b and skips the second b because matched_ is set.
void CGraphmlReader::readGraph(Element outer, const XML_Char** attributes) {
  if (outer == Element::kNode || outer == Element::kEdge) {
    throw invalid("a graph nested in a node or an edge cannot be read; Tabulink's networks are flat");
  }
  if (outer != Element::kGraphml) return push(Element::kSkipped);
  const char* id = attribute(attributes, "id");
  const std::string_view graphId = id == nullptr ? "" : id;
  const bool wanted = !wanted_.empty() && graphId == wanted_;
  const std::size_t ordinal = graphsSeen_++;
  // A graph without an id is called by its place counted from one, so the first is "#1".
  std::string name = graphId.empty() ? "#" + intToText(static_cast<std::int64_t>(ordinal) + 1) : std::string(graphId);
  if (ordinal > 0 && !(wanted && !matched_)) {
    leftOut_.emplace_back(ordinal, std::move(name));
    return push(Element::kSkipped);
  }
  if (ordinal > 0) {  // the one asked for, after the first
    // The replaced graph enters the list after graphs that followed it in the document, so the
    // list is not in document order and each entry carries its ordinal.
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
  // Without an edgedefault, or with one other than "undirected", edges count as directed.
  undirectedDefault_ = edgeDefault != nullptr && std::string_view(edgeDefault) == "undirected";
}

// Forgets what the replaced graph gave. The sets_ and graph indexes hold pointers into network_,
// so they must be cleared along with it. The keys stay, since they belong to the document, and
// element_ runs on, so old marks in seenAt_ cannot match a later node or edge.
void CGraphmlReader::resetGraph() {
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

// Clears every scratch field, since the same ones serve all nodes. Raising element_ makes all
// marks in seenAt_ stale at once, without a pass over the keys.
void CGraphmlReader::readNode(const XML_Char** attributes) {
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

void CGraphmlReader::readEdge(const XML_Char** attributes) {
  const char* source = attribute(attributes, "source");
  const char* target = attribute(attributes, "target");
  if (source == nullptr) throw invalid("an edge without a source");
  if (target == nullptr) throw invalid("an edge without a target");
  edge_.source.assign(source);
  edge_.target.assign(target);
  // The line is kept with the record because an edge may be placed long after it was read, and an
  // error must still point to where it stands.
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

// Data outside a node, an edge or a graph has no use here: dataKey_ stays null and finishData()
// drops it. Inside those three, a missing or undeclared key is an error.
void CGraphmlReader::readData(const XML_Char** attributes) {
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

// Data that holds further XML returns before seenAt_ is marked, so it counts as not given and the
// key's default still applies.
void CGraphmlReader::finishData() {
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

// A numeric key whose text is no number keeps the text, so "n/a" under a numeric key becomes a
// text value rather than an error or a zero.
CData CGraphmlReader::valueOf(const CKey& key, const std::string& text) const {
  if (key.numeric) {
    if (const auto number = numberOf(text)) return CData(*number);
  }
  return CData(text);
}

void CGraphmlReader::nodeData(const CKey& key, const std::string& text) {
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

void CGraphmlReader::edgeData(const CKey& key, const std::string& text) {
  const auto asProperty = [&](const CKey& other, const std::string& value) {
    edge_.attributes.emplace_back(other.name, valueOf(other, value));
  };
  switch (key.edgeRole) {
    case Role::kWeight: takeRole(edge_.weight, key, text, asProperty); break;
    case Role::kGraph: takeRole(edge_.graph, key, text, asProperty); break;
    case Role::kDirected:
      // The check comes before the text is stored, as undirectedOf() later dereferences
      // booleanOf() of it without testing. Default values pass through here as well.
      if (!booleanOf(text)) throw invalid("an edge whose directed is " + text + ", not true or false");
      takeRole(edge_.directedData, key, text, asProperty);
      break;
    case Role::kEdgeAttribute: asProperty(key, text); break;
    default: break;
  }
}

void CGraphmlReader::graphData(const CKey& key, const std::string& text) {
  if (!inGraph_) return;
  if (key.graphRole == Role::kTimePeriod) {
    network_.timePeriod = text;
  } else if (key.graphRole == Role::kGraphProperty) {
    addProperty(network_.properties, key.name, valueOf(key, text));
  }
}

bool CGraphmlReader::roleHeld(Role role, const CRoleData* type, const CRoleData* name,
                              const CRoleData* title) noexcept {
  switch (role) {
    case Role::kType: return type->held();
    case Role::kName: return name->held();
    case Role::kTitle: return title->held();
    default: return false;
  }
}

// Nodes often come in runs of one type, so the last set is tried before the index. The pointers in
// sets_ stay good as sets are added, because nodeSets is a deque and grows at its end.
std::uint32_t CGraphmlReader::setOf(const std::string& type) {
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

// Defaults must be applied first, since a type, name or title may come from one. The id is the
// name, else the yEd label without surrounding white space, else the id in the file. A node n1
// labelled " Ann " without a name becomes "Ann"; a second one, n2, in the same set of a foreign
// file becomes "n2" with the title "Ann".
void CGraphmlReader::finishNode() {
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
  // The node's index is the set's count before it is added, so this line has to precede addNode().
  const CNodeRef node{setIndex, set.nodeCount()};
  if (!nodes_.add(nodeId_, node)) throw invalid("the node " + nodeId_ + " is declared twice");
  const std::int32_t index = network_.addNode(set, id);
  if (title || !nodeProperties_.empty()) {
    CNode& added = set.node(index);
    if (title) added.setTitle(std::move(*title));
    for (CAttribute& property : nodeProperties_) addProperty(added.editProperties(), std::move(property));
  }
}

void CGraphmlReader::finishEdge() {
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

void CGraphmlReader::placeWholeEdge() {
  const CNodeRef* source = nodeOf(edge_.source);
  const CNodeRef* target = nodeOf(edge_.target);
  if (source == nullptr || target == nullptr) {
    // An edge may come before its nodes; it waits for the end of the graph.
    pending_.push_back(edge_);
    return;
  }
  addEdge(edge_, *source, *target);
}

// Finds or makes the graph for a pair of sets and an id. The last answer is kept, since
// neighbouring edges tend to share a graph. The argument undirected matters only when the graph is
// made; after that tally() adjusts it.
CReadGraph& CGraphmlReader::graphOf(std::uint32_t sourceSet, std::uint32_t targetSet, bool hasId, std::string_view id,
                                    bool undirected) {
  if (lastGraph_ != nullptr && lastSource_ == sourceSet && lastTarget_ == targetSet && lastHasId_ == hasId &&
      sameBytes(lastId_, id)) {
    return *lastGraph_;
  }
  CNodeSet& rows = *sets_[sourceSet];
  CNodeSet& columns = *sets_[targetSet];
  CGraphDescriptor descriptor(rows.typeName(), columns.typeName(), std::string(id));
  // An empty id is replaced by the descriptor's short text before the key is built, so edges
  // without a graph and edges that name that very text land in one graph.
  if (descriptor.id.empty()) descriptor.id = descriptor.shortText();
  // Sets 0 and 1 with the id "knows" give "0|1|knows". The id comes last, so a bar inside it
  // cannot blur the two set numbers.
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

// A missing weight counts as 1, and an unreadable one gives nullopt, which addEdge() reports. The
// text is checked before countEdges is looked at, so a bad weight is an error even when edges are
// merely counted.
std::optional<float> CGraphmlReader::weightOf(const CEdgeRecord& record) const noexcept {
  if (!record.weight.held()) return 1.0f;
  const auto number = numberOf(record.weight.text);
  if (!number) return std::nullopt;
  return join_.countEdges ? 1.0f : toFiniteFloat(*number);
}

// The edge's own XML attribute wins over its data, and that over the graph's edgedefault.
bool CGraphmlReader::undirectedOf(const CEdgeRecord& record) const noexcept {
  if (record.directed) return !*record.directed;
  if (record.directedData.held()) return !*booleanOf(record.directedData.text);
  return undirectedDefault_;
}

// Uses up the record: its attributes are moved into the graph, so a record can be added only once.
void CGraphmlReader::addEdge(CEdgeRecord& record, const CNodeRef& source, const CNodeRef& target) {
  const std::optional<float> weight = weightOf(record);
  if (!weight) throw invalidAt(record.line, "the weight " + record.weight.text + " of an edge is no number");
  const bool undirected = undirectedOf(record);
  CReadGraph& read =
      graphOf(source.set, target.set, record.graph.held(),
              record.graph.held() ? std::string_view(record.graph.text) : std::string_view(), undirected);
  tally(read, undirected, source.index, target.index);
  if (placeEdge(*read.graph, source.index, target.index, *weight, record.attributes, undirected, join_, read.sums)) {
    ++report_.combinedEdges;
  }
}

// A single directed edge makes the whole graph directed for good. The count of undirected pairs
// covers the edges that placeEdge() writes into two cells, so loops and graphs between two sets
// are left out.
void CGraphmlReader::tally(CReadGraph& read, bool undirected, std::int32_t source, std::int32_t target) {
  if (!undirected) {
    read.anyDirected = true;
    read.graph->setUndirected(false);
  } else if (source != target && read.graph->descriptor.isOneMode()) {
    ++read.undirectedPairs;
  }
}

bool CGraphmlReader::placeEdge(CGraph& graph, std::int32_t source, std::int32_t target, float weight,
                               std::vector<CAttribute>& attributeList, bool undirected, const CJoinRule& join,
                               CPairSums& sums) {
  CGraph::Edge edge(weight);
  if (!attributeList.empty()) {
    CAttributeList& attributes = edge.mutableAttributes();
    for (CAttribute& attribute : attributeList) addProperty(attributes, std::move(attribute));
  }
  bool combined = false;
  // An undirected edge between nodes 2 and 5 fills cells (5, 2) and (2, 5). A loop has one cell
  // and is written once, otherwise Add would count its weight twice.
  if (undirected && graph.descriptor.isOneMode() && source != target) {
    combined = joinCell(graph, target, source, CGraph::Edge(edge), join, sums);
  }
  // The call stands left of the ||, so it runs even when the mirrored cell was already combined.
  // Swapped, the second cell would stay unwritten.
  return joinCell(graph, source, target, std::move(edge), join, sums) || combined;
}

// Returns true if the cell already held an edge. Except under Replace, the old edge's attributes
// stay and those of the new one are dropped; just the value can change.
bool CGraphmlReader::joinCell(CGraph& graph, std::int32_t row, std::int32_t column, CGraph::Edge edge,
                              const CJoinRule& join, CPairSums& sums) {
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
      // The row takes the upper 32 bits and the column the lower: row 1, column 2 gives
      // 4294967298. The cast to unsigned keeps a column's sign from spreading into the row's bits.
      const std::uint64_t cell = static_cast<std::uint64_t>(row) << 32 | static_cast<std::uint32_t>(column);
      // The running sum is kept as a double, seeded with the cell's value at the first join.
      // Adding 1 twice to 16777216 in floats would stay at 16777216; here the sum passes 16777217
      // and reaches 16777218, which a float can hold.
      const auto [sum, fresh] = sums.try_emplace(cell, static_cast<double>(old->value));
      sum->second += static_cast<double>(edge.value);
      value = toFiniteFloat(sum->second);
      break;
    }
    case EdgeCombine::Replace: break;
  }
  // An unchanged value needs no write. Under Add the sum has still moved on in sums, so small
  // weights are not lost.
  if (value == old->value) return true;
  CGraph::Edge joined(*old);
  joined.value = value;
  graph.setEdge(row, column, std::move(joined));
  return true;
}

}  // namespace graphml_read
