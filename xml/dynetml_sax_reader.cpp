/*
 * Builds a network from the start and end tags of a DyNetML file. startElement() puts each name on
 * a stack of open elements and hands the known ones to a read method; endElement() checks the
 * nesting and takes the name off again. The read methods share the current node set, node, graph
 * and measure, so a node needs its nodeset read before it, a graph both of its node sets, and an
 * edge its graph. Properties and measures find their owner from the stack. The parallel read runs
 * the same handlers for all tags but edges, for which it shares edgeValue() and placeEdge().
 */
#include "xml/dynetml_sax_reader.h"

#include <charconv>
#include <system_error>
#include <type_traits>

#include "base/nsp_exception.h"
#include "base/text.h"
#include "model/graph_mirror.h"

namespace {

// The value of an attribute, or the empty text when there is none.
std::string_view attributeOr(const CSaxElement& element, std::string_view name) {
  // The view points into the element's own string and lasts no longer than that. Callers cannot
  // tell a missing attribute from an empty one.
  const std::string* value = element.attributes.find(name);
  return value != nullptr ? std::string_view(*value) : std::string_view();
}

// Only a missing attribute raises the message; an empty one is returned as it is.
std::string_view requiredAttribute(const CSaxElement& element, std::string_view name, std::string_view message) {
  const std::string* value = element.attributes.find(name);
  if (value == nullptr) throw nsp_exception(std::string(message));
  return *value;
}

// Raised for an element that needs an enclosing owner which does not exist yet.
[[noreturn]] void raiseOutOfPlace(std::string_view element, std::string_view owner) {
  throw nsp_exception("Found the element <" + std::string(element) + "> before any <" + std::string(owner) +
                      "> element.");
}

bool isBlank(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A measure value must be a number and nothing else: blanks before it are
// allowed, the empty text is 0, anything left after the number is not.
bool parseMeasureValue(std::string_view text, double& value) {
  // An empty text is settled here because from_chars would report it as an error.
  if (text.empty()) {
    value = 0.0;
    return true;
  }
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  // The sign is taken by hand because from_chars accepts no plus. For " -2.5" the blank and the
  // sign are passed, 2.5 is read and then negated; "+-5" fails, as only one sign is taken.
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars would take "inf" and "nan"; a number starts with a digit or a point.
  if (i == text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data() + i, end, value, std::chars_format::general);
  // A number outside the range of double, such as "1e999", fails by its error code; "12 " and
  // "0x10" fail because text is left over.
  if (result.ec != std::errc() || result.ptr != end) return false;
  if (negative) value = -value;
  return true;
}

// The target of the edge after this one as the text ahead shows it, when it
// shows it plainly: within the next tag, quoted, without entities. Empty
// otherwise.
std::string_view nextEdgeTarget(std::string_view ahead) noexcept {
  // The answer is only a hint for a prefetch, so a wrong or empty one costs time and never changes
  // an edge. For an edge with target="b17" close ahead it is b17.
  constexpr std::string_view kTarget = "target=\"";
  constexpr std::size_t kNextTagBytes = 256;
  const std::size_t at = ahead.substr(0, kNextTagBytes).find(kTarget);
  if (at == std::string_view::npos) return {};
  const std::string_view rest = ahead.substr(at + kTarget.size(), kNextTagBytes);
  for (std::size_t end = 0; end < rest.size(); ++end) {
    if (rest[end] == '"') return rest.substr(0, end);
    // A text with an entity would have to be decoded first, and its raw bytes would give the key
    // of another id.
    if (rest[end] == '&' || rest[end] == '>') break;
  }
  return {};
}

CGraphDescriptor readDescriptor(const CSaxElement& element) {
  CGraphDescriptor descriptor;
  descriptor.source.type = attributeOr(element, "sourceType");
  descriptor.source.name = attributeOr(element, "sourceName");
  descriptor.target.type = attributeOr(element, "targetType");
  descriptor.target.name = attributeOr(element, "targetName");
  // Graphs and measure inputs both come through here. A name that is present wins over the id even
  // when it is empty.
  const std::string* name = element.attributes.find("name");
  descriptor.id = name != nullptr ? std::string_view(*name) : attributeOr(element, "id");
  return descriptor;
}

}  // namespace

// depth_ alone says how many elements are open; entries of openElements_ from depth_ on are
// leftovers of closed ones.
template <typename N>
void CDynetmlSaxReaderT<N>::pushOpenElement(std::string_view name) {
  // The names' storage stays for the next element at this depth.
  if (depth_ == openElements_.size()) openElements_.emplace_back();
  std::string& open = openElements_[depth_++];
  if (!sameBytes(open, name)) open.assign(name);
}

template <typename N>
void CDynetmlSaxReaderT<N>::startElement(const CSaxElement& element) {
  // Pushed before the element is read, because parentName() and grandparentName() count back from
  // the element itself. Names without a read method are pushed too, so that their end tags match
  // and they can serve as parents.
  pushOpenElement(element.name);

  const std::string& name = element.name;
  if (sameBytes(name, "edge")) {
    // Tested outside the try block, whose handler reads the descriptor of currentGraph_.
    if (currentGraph_ == nullptr) raiseOutOfPlace("edge", "graph");
    try {
      readEdge(element);
    } catch (nsp_exception& failure) {
      // The exception is caught by reference, so the bare throw passes on this same object with
      // its new message.
      failure.replaceMessage("Could not parse an edge of graph: " + currentGraph_->descriptor.fullText());
      throw;
    }
  } else if (name == "node") {
    readNode(element);
  } else if (name == "property") {
    readProperty(element);
  } else if (name == "measure") {
    readMeasure(element);
  } else if (name == "input") {
    readInput(element);
  } else if (name == "graph") {
    readGraph(element);
  } else if (name == "nodeset") {
    readNodeSet(element);
  } else if (name == "MetaMatrix") {
    readMetaMatrix(element);
  }
}

// Closes the innermost element, which must have the given name. The name is compared before depth_
// goes down, so a mismatch leaves the stack as it was.
template <typename N>
void CDynetmlSaxReaderT<N>::endElement(std::string_view name) {
  if (depth_ == 0) {
    throw nsp_exception("Stack is unexpectedly empty when trying to close the element: " + std::string(name));
  }
  const std::string& innermost = openElements_[depth_ - 1];
  if (!sameBytes(innermost, name)) {
    throw nsp_exception("Invalid stack: closing " + std::string(name) + ", but expected " + innermost);
  }
  // Sorting waits until the whole list is in, because readInput() finds its measure by position
  // and an earlier sort could move it. Resetting the owner then keeps a later input from using the
  // old position.
  if (name == "measures" && currentMeasureOwner_.kind != COwner::Kind::kNone) {
    orderMeasures(measuresOf(currentMeasureOwner_));
    currentMeasureOwner_ = COwner();
  }
  --depth_;
}

// The element being read is at depth_ - 1. With MetaMatrix, measures and measure open, depth_ is
// 3, the parent is entry 1 and the grandparent entry 0. With too few open elements the answer is
// empty.
template <typename N>
std::string_view CDynetmlSaxReaderT<N>::parentName() const noexcept {
  return depth_ >= 2 ? std::string_view(openElements_[depth_ - 2]) : std::string_view();
}

template <typename N>
std::string_view CDynetmlSaxReaderT<N>::grandparentName() const noexcept {
  return depth_ >= 3 ? std::string_view(openElements_[depth_ - 3]) : std::string_view();
}

template <typename N>
void CDynetmlSaxReaderT<N>::readMetaMatrix(const CSaxElement& element) {
  const std::string_view timePeriod = attributeOr(element, "timePeriod");
  const std::string_view id = attributeOr(element, "id");
  // A network without an id goes by its time period.
  network_.id = id.empty() ? timePeriod : id;
  network_.timePeriod = timePeriod;
  network_.clear();
  // Everything the positions pointed at is gone.
  currentNodeSet_ = nullptr;
  currentNode_ = COwner();
  currentGraph_ = nullptr;
  rowNodeSet_ = nullptr;
  columnNodeSet_ = nullptr;
  // A negative row makes the next edge look up its source again, whatever text lastSource_ still
  // holds. The remembered edge value can stay, as it depends on no node set.
  lastSourceRow_ = -1;
  currentMeasureOwner_ = COwner();
}

template <typename N>
void CDynetmlSaxReaderT<N>::readNodeSet(const CSaxElement& element) {
  // A missing type counts as the empty type, so a second node set without one is a duplicate.
  const CNodeSetKey key{std::string(attributeOr(element, "type"))};
  if (network_.findNodeSet(key) != nullptr) throw nsp_exception("Found a duplicate nodeset: " + key.keyText());
  // This address is copied into currentNode_, and graphs hold the addresses of their sets as well,
  // so a node set must stay where it is while others are added.
  currentNodeSet_ = &network_.addNodeSet(key, 0);
}

template <typename N>
void CDynetmlSaxReaderT<N>::readNode(const CSaxElement& element) {
  const std::string_view id = attributeOr(element, "id");
  if (id.empty()) throw nsp_exception("Node has no id.");
  if (currentNodeSet_ == nullptr) raiseOutOfPlace("node", "nodeset");
  CNodeSet& set = *currentNodeSet_;
  // An id already in the set is no error: the existing node becomes the current one, and what
  // follows is added to it.
  std::int32_t index = set.findNode(id);
  // A node after a graph on its set widens that graph, so graphs always match their sets.
  if (index < 0) index = network_.addNode(set, std::string(id));
  // The node is kept as its set and index, which stay right when more nodes are added; a pointer
  // to the node itself might not.
  currentNode_ = COwner{COwner::Kind::kNode, &set, index, nullptr};
  if (const std::string* title = element.attributes.find("title")) set.node(index).setTitle(*title);
}

// Makes a graph as large as its two node sets are now, and makes it the target of the edges that
// follow. Both sets must have been read already.
template <typename N>
void CDynetmlSaxReaderT<N>::readGraph(const CSaxElement& element) {
  const CGraphDescriptor descriptor = readDescriptor(element);
  CNodeSet* rows = network_.findNodeSet(descriptor.source);
  if (rows == nullptr) throw nsp_exception("Network does not contain the nodeset: " + descriptor.source.keyText());
  CNodeSet* columns = network_.findNodeSet(descriptor.target);
  if (columns == nullptr) throw nsp_exception("Network does not contain the nodeset: " + descriptor.target.keyText());
  Graph& graph = network_.addGraph(descriptor, rows->nodeCount(), columns->nodeCount());
  currentGraph_ = &graph;
  rowNodeSet_ = rows;
  columnNodeSet_ = columns;
  // Rows are positions in a node set: the same id may be row 0 in one graph's set and row 3 in
  // another's.
  lastSourceRow_ = -1;
  // Only the exact texts "false" and "no" make the graph undirected; "False" does not. Without the
  // attribute the graph keeps the setting it was made with.
  if (const std::string* isDirected = element.attributes.find("isDirected")) {
    graph.setUndirected(*isDirected == "false" || *isDirected == "no");
  }
}

// Turns the two ids into a row and a column and sets the cell. An empty source or target is
// treated as a missing one.
template <typename N>
void CDynetmlSaxReaderT<N>::readEdge(const CSaxElement& element) {
  const std::string_view source = attributeOr(element, "source");
  if (source.empty()) throw nsp_exception("Edge is missing attribute: source");
  const std::string_view target = attributeOr(element, "target");
  if (target.empty()) throw nsp_exception("Edge is missing attribute: target");
  const std::string* valueText = element.attributes.find("value");
  // Most edges repeat the weight of the edge before them (usually "1").
  if (valueText != nullptr && !sameBytes(*valueText, lastValueText_)) {
    // Text and number change together, so the pair always matches. After a reset, which sets it to
    // "1" and 1, the values 1, 0.5, 0.5 take one conversion.
    lastValue_ = edgeValue(*valueText);
    lastValueText_ = *valueText;
  }
  // An edge without a value weighs 1 and leaves the remembered pair alone.
  const float value = valueText != nullptr ? lastValue_ : 1.0F;

  // The node sets' own id indexes stand for the two id maps: they know every
  // node, also one added to the set after the graph.
  // Edges come row by row, so most share the source of the edge before them.
  if (lastSourceRow_ < 0 || !sameBytes(source, lastSource_)) {
    // A failed look-up leaves -1 here, so the next edge cannot take the row for a valid one, even
    // if it repeats the source.
    lastSourceRow_ = rowNodeSet_->findNode(source);
    if (lastSourceRow_ < 0) throw nsp_exception("Invalid source attribute for the edge: " + std::string(source));
    lastSource_.assign(source);
  }
  const std::int32_t row = lastSourceRow_;
  // Edges come thousands to a graph, each target a look-up somewhere in a
  // large index: the next edge's is fetched while this one is placed.
  if (const std::string_view next = nextEdgeTarget(textAhead()); !next.empty()) {
    columnNodeSet_->prefetchNode(nodeIdKey(next));
  }
  const std::int32_t column = columnNodeSet_->findNode(target);
  if (column < 0) throw nsp_exception("Invalid target attribute for the edge: " + std::string(target));
  // The range covers all rows, as one thread places the whole edge here; the parallel read passes
  // each thread a part of them.
  placeEdge(*currentGraph_, row, column, value, 0, currentGraph_->rowCount());
}

template <typename N>
float CDynetmlSaxReaderT<N>::edgeValue(std::string_view text) noexcept {
  // The weight is narrowed to float below; a graph type with other weights stops the build here
  // instead of losing digits unnoticed.
  static_assert(std::is_same_v<typename Graph::Value, float>, "weights are floats");
  return toFiniteFloat(textToReal(text));
}

// Sets the cells of one edge that lie in rows from up to, but not including, to. Threads with
// separate ranges can each be given every edge and still write only their own rows: for a mirrored
// edge 2 to 7, the range 0 to 4 sets cell (2, 7) and the range 4 to 8 sets cell (7, 2).
template <typename N>
void CDynetmlSaxReaderT<N>::placeEdge(Graph& graph, std::int32_t row, std::int32_t column, float value,
                                      std::int32_t from, std::int32_t to) {
  using Edge = typename Graph::Edge;
  if (row >= from && row < to) graph.setEdge(row, column, Edge(value));
  if (mirrorsEdges(graph) && column >= from && column < to) graph.setEdge(column, row, Edge(value));
}

// Looks two levels up, because a list element such as measures stands between an entry and its
// owner. Under any other grandparent the owner is of kind kNone, and the callers drop the entry.
template <typename N>
typename CDynetmlSaxReaderT<N>::COwner CDynetmlSaxReaderT<N>::ownerOf(std::string_view element) const {
  const std::string_view owner = grandparentName();
  if (owner == "node") {
    if (currentNode_.kind == COwner::Kind::kNone) raiseOutOfPlace(element, "node");
    return currentNode_;
  }
  if (owner == "graph") {
    if (currentGraph_ == nullptr) raiseOutOfPlace(element, "graph");
    return COwner{COwner::Kind::kGraph, nullptr, -1, currentGraph_};
  }
  if (owner == "MetaMatrix") return COwner{COwner::Kind::kNetwork, nullptr, -1, nullptr};
  return COwner();
}

// The default case covers kNone as well as the network, so callers must sort out kNone first, or
// the entry would end up on the network.
template <typename N>
CAttributeList& CDynetmlSaxReaderT<N>::propertiesOf(const COwner& owner) {
  switch (owner.kind) {
    case COwner::Kind::kNode: return owner.nodeSet->node(owner.node).editProperties();
    case COwner::Kind::kGraph: return owner.graph->properties;
    default: return network_.properties;
  }
}

template <typename N>
CMeasureList& CDynetmlSaxReaderT<N>::measuresOf(const COwner& owner) {
  switch (owner.kind) {
    case COwner::Kind::kNode: return owner.nodeSet->node(owner.node).editMeasures();
    case COwner::Kind::kGraph: return owner.graph->measures;
    default: return network_.measures;
  }
}

template <typename N>
void CDynetmlSaxReaderT<N>::readProperty(const CSaxElement& element) {
  // The attributes are checked before the owner, so a property without a name or value raises its
  // message even where it would be dropped.
  const std::string_view name = requiredAttribute(element, "name", "property is missing attribute: name");
  const std::string_view category = attributeOr(element, "category");
  const std::string_view value = requiredAttribute(element, "value", "property is missing attribute: value");
  const COwner owner = ownerOf("property");
  if (owner.kind == COwner::Kind::kNone) return;
  CAttribute property{std::string(name), CData(std::string(value))};
  property.category = category;
  addProperty(propertiesOf(owner), std::move(property));
}

template <typename N>
void CDynetmlSaxReaderT<N>::readMeasure(const CSaxElement& element) {
  const std::string_view name = requiredAttribute(element, "name", "measure is missing attribute: name");
  const std::string_view valueText = requiredAttribute(element, "value", "measure is missing attribute: value");
  double value = 0.0;
  if (!parseMeasureValue(valueText, value)) {
    throw nsp_exception("could not parse the measure value: " + std::string(valueText));
  }
  const COwner owner = ownerOf("measure");
  // A dropped measure takes no inputs: they would land in the measure before it.
  currentMeasureOwner_ = owner;
  if (owner.kind == COwner::Kind::kNone) return;
  // Appended, and put in order when the measures element closes.
  CMeasureList& measures = measuresOf(owner);
  measures.emplace_back(std::string(name), CDescriptorSet(), CData(value));
  // Kept as a position because the list may move its elements when it grows.
  currentMeasure_ = measures.size() - 1;
}

template <typename N>
void CDynetmlSaxReaderT<N>::readInput(const CSaxElement& element) {
  // The innermost open element is the input itself, so its measure must be directly above it.
  if (parentName() != "measure") {
    throw nsp_exception("encountered an <input> element outside of a <measure> element.");
  }
  if (currentMeasureOwner_.kind == COwner::Kind::kNone) {
    throw nsp_exception("Found the element <input> in a <measure> element that belongs to no node, graph or network.");
  }
  // The list is looked up again from the owner, so no reference to it is held between two tags.
  measuresOf(currentMeasureOwner_)[currentMeasure_].inputs.insert(readDescriptor(element));
}

// The member templates are defined in source files, so they exist only for the network type named
// here. Members whose bodies are elsewhere, such as parseFile(), need their own instantiation
// beside those bodies.
template class CDynetmlSaxReaderT<CNetwork>;
