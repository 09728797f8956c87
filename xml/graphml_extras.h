#pragma once

// What a network holds beyond what GraphML has a place for, as our writer
// puts it in a document and our reader takes it back: every value of a
// property past the one its key carries, categories, measures, node-set
// names, the graphs themselves (those without edges too) and their
// properties, empty node sets.
//
// Every key of ours that a property may not share a name with is named for
// what it is ("type", "weight", ...) unless a property of its domain has that
// name; then it is kGraphmlOwnPrefix + that name ("tabulink.type"). A
// property whose name starts with the prefix is written with the prefix once
// more, so no property takes a name of ours.
//
// Three keys hold lists of items, one a line, fields split by tabs, in each
// field `\` `tab` `LF` `CR` written as \\ \t \n \r:
//
//   property  name  category  real|text|none  value
//   measure   name  real|text|none  value
//   input     sourceType  sourceName  targetType  targetName  id   (of the measure before it)
//   nodeset   type  name
//   graph     sourceType  sourceName  targetType  targetName  id  directed|undirected
//
// kGraphmlNodeExtrasKey on a node and kGraphmlEdgeExtrasKey on an edge: its
// measures, and every value of each property its own key does not carry
// exactly (a second value, a category, a real under a key of texts); these
// replace what the property's key gave. kGraphmlNetworkExtrasKey on the
// <graph>, in every document we write: the network's measures and its
// properties as a node's are, then every node set and every graph in
// order, each graph followed by its properties and measures.

#include <string>
#include <string_view>

#include "model/attribute.h"
#include "model/attribute_measure.h"
#include "model/network.h"

inline constexpr std::string_view kGraphmlOwnPrefix = "tabulink.";
inline constexpr std::string_view kGraphmlNodeExtrasKey = "tabulink.node";
inline constexpr std::string_view kGraphmlEdgeExtrasKey = "tabulink.edge";
inline constexpr std::string_view kGraphmlNetworkExtrasKey = "tabulink.network";

// The shortest text that reads back as the same number ("1234567", "0.1",
// "1e+30"); a float's is that of the float, not of its double, unless that
// text read as a double rounds to another float.
void appendGraphmlReal(std::string& out, double value);
void appendGraphmlReal(std::string& out, float value);

// The attr.name a property of this name is written under.
std::string graphmlPropertyKeyName(std::string_view property);
// The attr.name of our key for `role` ("type", "weight", ...): the role
// itself, or prefixed when `taken` (a property of the domain has it).
std::string graphmlRoleKeyName(std::string_view role, bool taken);

// A list of items as the extras keys hold them.
class CGraphmlExtrasText {
public:
  void property(const CAttribute& property);
  void measure(const CAttributeMeasure& measure);
  void nodeSet(const CNodeSetKey& key);
  void graph(const CGraphDescriptor& descriptor, bool undirected);

  bool empty() const noexcept { return text_.empty(); }
  const std::string& text() const noexcept { return text_; }
  void clear() noexcept { text_.clear(); }

private:
  void field(std::string_view text);
  void value(const CData& data);
  void descriptor(const CGraphDescriptor& descriptor);

  std::string text_;
};

// Every node set and every graph of the network in order, as the extras
// list them: what formats of ours carry beside nodes and edges, so that sets
// without nodes and graphs without edges come back, in their order.
std::string networkStructureText(const CNetwork& network);

// For the reader: the name a key's attr.name stands for, our prefixed keys
// named for their role ("tabulink.type" is "type"); others as they are.
std::string graphmlKeyName(std::string_view attrName);

// Whether the network was read from a document we wrote (it holds the
// network's extras, not yet applied).
bool isOwnGraphml(const CNetwork& network);

// The id of a node whose `name` another node of `set` has already: its
// GraphML id where free, else the name with "#2", "#3", ... after it.
std::string graphmlDistinctNodeId(const CNodeSet& set, std::string_view name, std::string_view fileId);

// Applies the extras a document of ours held, as read into `network` (as
// properties and attributes of the keys' names), and removes them; the
// prefix is taken off property names that carry it twice. Nothing for a
// document of another program. Raises "Invalid GraphML: ..." for extras
// that cannot be read; the network is then partly changed.
void applyGraphmlExtras(CNetwork& network);

// The same for the network's extras as another format of ours carries them
// (`text`, as kGraphmlNetworkExtrasKey holds it); a failure says "Invalid
// FORMAT: ...".
void applyNetworkExtras(CNetwork& network, std::string text, std::string_view format);
