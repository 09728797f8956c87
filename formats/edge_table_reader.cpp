/*
 * Reads an edge table, and a node table if there is one, into a network. The header of each table
 * decides which column plays which part; the rows are then taken one at a time. The node table
 * must come first, because it fixes how the ids in the edge table are looked up and whether an
 * unknown id is an error or a new node. Edges go to a graph filler, which is finished after the
 * last row. The caller's network is replaced once all of this has succeeded.
 */
#include "formats/edge_table_reader.h"

#include <filesystem>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/nsp_exception.h"
#include "base/text.h"
#include "base/tokenizer.h"
#include "formats/edge_table_format.h"
#include "model/graph_filler.h"
#include "model/node_id_key.h"

namespace {

// Marks a column the header does not have; as the largest index it lies beyond the cells of any
// row.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The fields of one row by their column, empty where the row has none; the
// views hold until the tokenizer reads the next line.
class CRow {
public:
  // Reads the next row that holds a field; false at the end of the table.
  bool read(CTokenizer& tokenizer) {
    std::optional<std::string_view> field = tokenizer.firstToken();
    if (!field) return false;
    // The old views point into a line that is gone, and the new row may have fewer fields, so all
    // are emptied before any is set.
    std::fill(cells_.begin(), cells_.end(), std::string_view());
    // Delimiters before the first field are empty columns: in ",,5" the 5 belongs to column 2.
    std::size_t column = static_cast<std::size_t>(tokenizer.skippedDelimiters());
    for (;;) {
      if (column >= cells_.size()) cells_.resize(column + 1);
      cells_[column] = *field;
      // Counts up to the last field found, so empty columns at the end of a row do not add to its
      // width.
      width_ = column + 1;
      field = tokenizer.nextToken();
      if (!field) return true;
      // One step for the delimiter that ends the field before, and one for each empty column: in
      // "a,,b" the b lands in column 2.
      column += 1 + static_cast<std::size_t>(tokenizer.skippedDelimiters());
    }
  }
  // Beyond the cells the answer is an empty view, so a short row reads as if its missing fields
  // were empty.
  std::string_view operator[](std::size_t column) const noexcept {
    return column < cells_.size() ? cells_[column] : std::string_view();
  }
  std::size_t width() const noexcept { return width_; }

private:
  // Grows to the widest row so far and is kept between rows; width_ tells how much of it the
  // present row uses.
  std::vector<std::string_view> cells_;
  std::size_t width_ = 0;
};

// A header cell with a Neo4j type after its name ("weight:float",
// ":START_ID(agent)") split in the two; a colon before anything else is part
// of the name.
struct CColumnName {
  std::string name;
  std::string type;  // lower-cased, without its id space; empty without one
};

constexpr std::string_view kNeo4jTypes[] = {"id",     "label", "start_id", "end_id", "type",    "float",
                                            "double", "int",   "long",     "short",  "byte",    "boolean",
                                            "string", "char",  "date",     "ignore", "datetime"};

// Splits at the last colon, and only before a type in the list above. ":START_ID(agent)" gives an
// empty name and "start_id", "weight:float" gives "weight" and "float", while "a:b" stays whole as
// a name.
CColumnName splitColumnName(std::string_view cell) {
  const std::size_t colon = cell.rfind(':');
  if (colon == std::string_view::npos) return {std::string(cell), {}};
  std::string type = toLower(cell.substr(colon + 1));
  const std::size_t open = type.find('(');
  if (open != std::string::npos) type.resize(open);
  for (const std::string_view known : kNeo4jTypes) {
    if (type == known) return {std::string(cell.substr(0, colon)), type};
  }
  return {std::string(cell), {}};
}

// All of these are read alike, as doubles, through wholeRealNumber.
bool isNumberType(std::string_view type) {
  return type == "float" || type == "double" || type == "int" || type == "long" || type == "short" || type == "byte";
}

// Look-ups by a view, with no string made for them.
struct CViewHash {
  using is_transparent = void;
  // Strings and views of the same text have the same standard hash, so a view finds the entry
  // stored under a string.
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
};

// A node by position: the place of its node set in the network and its own place in that set.
// Positions stay valid while node sets and nodes are added. A set of -1 means no node.
struct CNodeRef {
  std::int32_t set;
  std::int32_t index;
};

struct CProperty {
  std::size_t column;
  std::string name;
  bool number;  // typed as a number in its header
};

// Holds the state of one reading: the network being built, the way ids are looked up, and the last
// source and node set as short cuts. It is meant for a single call of read, after which the
// network is moved out.
class CEdgeTableReader {
public:
  // Gives the number of edge table columns that were not used. Without a node table the nodes come
  // from the ends of the edges.
  std::int64_t read(CTokenizer& edges, CTokenizer* nodes) {
    if (nodes != nullptr) readNodes(*nodes);
    readEdges(edges);
    return passedOver_;
  }

  CNetwork& network() noexcept { return network_; }

private:
  nsp_exception invalid(std::string_view table, const CTokenizer& tokenizer, const std::string& reason) const {
    return invalidAt(table, tokenizer.lineNumber(), reason);
  }
  // Takes the line as a number, for nodeOf, which is given a line and no tokenizer.
  static nsp_exception invalidAt(std::string_view table, std::int64_t line, const std::string& reason) {
    return nsp_exception("Invalid " + std::string(table) + " table at line " + intToText(line) + ": " + reason);
  }

  static void prepare(CTokenizer& tokenizer) {
    tokenizer.readAsTable(TextEncoding::Detect);
    tokenizer.setDelimiters(",");
  }

  // The header's names, and a row of no more fields than it has.
  std::vector<CColumnName> header(CTokenizer& tokenizer, CRow& row) {
    std::vector<CColumnName> names;
    // No names means a table without any field; readNodes refuses that, readEdges takes it as no
    // edges.
    if (!row.read(tokenizer)) return names;
    // An empty header cell gets an empty name and keeps its place, so that a position in the names
    // is also the column in each row.
    for (std::size_t k = 0; k < row.width(); ++k) names.push_back(splitColumnName(row[k]));
    return names;
  }

  void checkWidth(std::string_view table, const CTokenizer& tokenizer, const CRow& row, std::size_t width) const {
    // A shorter row is accepted, its missing fields being empty; a longer one has a field that no
    // column names.
    if (row.width() <= width) return;
    throw invalid(table, tokenizer,
                  intToText(static_cast<std::int64_t>(row.width())) + " fields where the header names " +
                      intToText(static_cast<std::int64_t>(width)));
  }

  std::int32_t setOf(std::string_view type) {
    // Rows of one type tend to follow each other, so the last set is tried before the look-up. An
    // empty type does not match here and is looked up as the default type.
    if (lastSet_ >= 0 && network_.nodeSets[static_cast<std::size_t>(lastSet_)].typeName() == type) return lastSet_;
    const CNodeSetKey key{std::string(type.empty() ? kEdgeTableDefaultType : type)};
    const CNodeSet* set = network_.findNodeSet(key);
    if (set == nullptr) set = &network_.addNodeSet(key, 0);
    // Look-up and insertion give the set itself, so its position is found by comparing addresses.
    for (std::size_t k = 0; k < network_.nodeSets.size(); ++k) {
      if (&network_.nodeSets[k] == set) lastSet_ = static_cast<std::int32_t>(k);
    }
    return lastSet_;
  }

  void readNodes(CTokenizer& tokenizer) {
    prepare(tokenizer);
    CRow row;
    const std::vector<CColumnName> names = header(tokenizer, row);
    if (names.empty()) throw invalid("node", tokenizer, "no header");
    std::size_t idColumn = kNone;
    std::size_t typeColumn = kNone;
    std::size_t labelColumn = kNone;
    std::vector<CProperty> properties;
    for (std::size_t k = 0; k < names.size(); ++k) {
      const CColumnName& column = names[k];
      // Either a Neo4j type decides or, without one, the plain name. "id:ID(S)" and ":ID" are
      // caught by the type, "Id" by the name.
      if (column.type == "id" || (column.type.empty() && equalsNoCase(column.name, "id"))) {
        idColumn = k;
      } else if ((column.name.empty() && column.type == "label") ||
                 (column.type.empty() && equalsNoCase(column.name, "type"))) {
        // The type of the node set. Neo4j's ":LABEL" ends up here, having no name before the
        // colon, whereas a plain "label" is the node's own id below.
        typeColumn = k;
      } else if (column.type.empty() && equalsNoCase(column.name, "label")) {
        labelColumn = k;
      } else {
        std::string name = column.name;
        // Takes off the one '_' that keeps a property apart from a column: "_id" becomes "id" and
        // "__id" becomes "_id", but "_size" stays as it is.
        if (name.starts_with('_') && isEdgeTableColumnName(name)) name.erase(0, 1);
        properties.push_back({k, std::move(name), isNumberType(column.type)});
      }
    }
    if (idColumn == kNone) throw invalid("node", tokenizer, "no id column (id, Id or :ID)");
    // With a label column the ids in the tables may differ from the nodes' own, so edges must then
    // be resolved through byName_ instead of the node sets.
    named_ = labelColumn != kNone;
    while (row.read(tokenizer)) {
      checkWidth("node", tokenizer, row, names.size());
      const std::string_view name = row[idColumn];
      const std::string_view label = labelColumn == kNone ? std::string_view() : row[labelColumn];
      // Comes before the reference to the node set is taken, because it may add a set to the
      // network.
      const std::int32_t set = setOf(typeColumn == kNone ? std::string_view() : row[typeColumn]);
      CNodeSet& nodes = network_.nodeSets[static_cast<std::size_t>(set)];
      // An empty label means that the table's id is also the node's own.
      const std::int32_t index = network_.addNode(nodes, std::string(label.empty() ? name : label));
      // An id must be unique over the whole table, since an edge gives no node set with it. With
      // labels, the map refuses the second entry. Without, the id has to lead back to the node
      // just added and must not occur in any other node set.
      if (named_) {
        if (!byName_.emplace(std::string(name), CNodeRef{set, index}).second) {
          throw invalid("node", tokenizer, "the id " + std::string(name) + " is given twice");
        }
      } else if (nodes.findNode(name) != index || findNamed(name, nodeIdKey(name), set).set >= 0) {
        throw invalid("node", tokenizer, "the id " + std::string(name) + " is given twice");
      }
      if (!properties.empty()) addProperties(tokenizer, row, properties, nodes.node(index));
    }
    // Set even when the table has a header and no rows; each edge end is then an unknown node.
    haveNodes_ = true;
  }

  void addProperties(const CTokenizer& tokenizer, const CRow& row, const std::vector<CProperty>& properties,
                     CNode& node) {
    for (const CProperty& property : properties) {
      const std::string_view cell = row[property.column];
      // An empty cell leaves the node without the property instead of giving it an empty text.
      if (cell.empty()) continue;
      // A column typed as a number must hold one in each filled cell. In other columns a cell is a
      // number just when it is in its shortest text, so "007" stays text.
      if (property.number) {
        const std::optional<double> value = wholeRealNumber(cell);
        if (!value)
          throw invalid("node", tokenizer, "the " + property.name + " " + std::string(cell) + " is no number");
        addProperty(node.editProperties(), property.name, CData(*value));
      } else if (const std::optional<double> number = edgeTableNumber(cell)) {
        addProperty(node.editProperties(), property.name, CData(*number));
      } else {
        addProperty(node.editProperties(), property.name, CData(std::string(cell)));
      }
    }
  }

  // The node of that id in a node set other than `except`, when ids are
  // the nodes' own; set -1 for none.
  CNodeRef findNamed(std::string_view name, const CNodeIdKey& key, std::int32_t except) const {
    // Goes through the sets in order and gives the first match; the key is made once by the caller
    // and serves them all. No set has position -1, so that value of `except` leaves none out.
    for (std::size_t k = 0; k < network_.nodeSets.size(); ++k) {
      if (static_cast<std::int32_t>(k) == except) continue;
      const std::int32_t index = network_.nodeSets[k].findNode(name, key);
      if (index >= 0) return {static_cast<std::int32_t>(k), index};
    }
    return {-1, -1};
  }

  // The node an edge's `end` names at `line`; `key` is nodeIdKey(name).
  CNodeRef nodeOf(std::int64_t line, std::string_view name, const CNodeIdKey& key, std::string_view end) {
    if (named_) {
      const auto found = byName_.find(name);
      if (found != byName_.end()) return found->second;
    } else {
      const CNodeRef found = findNamed(name, key, -1);
      if (found.set >= 0) return found;
    }
    // A node table is taken as complete, so an id it lacks is an error and not a new node.
    if (haveNodes_) {
      throw invalidAt("edge", line,
                      "the " + std::string(end) + " " + std::string(name) + " is no node of the node table");
    }
    // The new node has the name as its own id, so a later edge finds it through findNamed.
    const std::int32_t set = setOf(kEdgeTableDefaultType);
    return {set, network_.addNode(network_.nodeSets[static_cast<std::size_t>(set)], std::string(name))};
  }

  // An empty cell means directed. No value is returned for a word that is neither, which readEdges
  // turns into an error naming the line.
  static std::optional<bool> directionOf(std::string_view cell) {
    if (cell.empty()) return true;
    if (equalsNoCase(cell, "true") || equalsNoCase(cell, "directed") || cell == "1") return true;
    if (equalsNoCase(cell, "false") || equalsNoCase(cell, "undirected") || cell == "0") return false;
    return std::nullopt;
  }

  void readEdges(CTokenizer& tokenizer) {
    prepare(tokenizer);
    CRow row;
    const std::vector<CColumnName> names = header(tokenizer, row);
    // An edge table without a header leaves the network with the nodes read so far and is no
    // error.
    if (names.empty()) return;
    std::size_t source = kNone, target = kNone, weight = kNone, graph = kNone, directed = kNone;
    for (std::size_t k = 0; k < names.size(); ++k) {
      const std::string& name = names[k].name;
      const std::string& type = names[k].type;
      const bool plain = type.empty();
      if (type == "start_id" || (plain && (equalsNoCase(name, "source") || equalsNoCase(name, "src")))) {
        source = k;
      } else if (type == "end_id" || (plain && (equalsNoCase(name, "target") || equalsNoCase(name, "dst")))) {
        target = k;
      } else if (equalsNoCase(name, "weight")) {
        weight = k;
      } else if ((name.empty() && type == "type") ||
                 (plain && (equalsNoCase(name, "graph") || equalsNoCase(name, "kind")))) {
        graph = k;
      } else if (equalsNoCase(name, "directed") || (plain && equalsNoCase(name, "type"))) {
        // A plain "Type", as Gephi writes it, is the direction, while Neo4j's ":TYPE" has an empty
        // name and was taken for the graph above.
        directed = k;
      } else {
        // Other columns are ignored but counted, so that the caller can learn of them.
        ++passedOver_;
      }
    }
    // Source and target are required; weight, graph and direction have defaults.
    if (source == kNone) throw invalid("edge", tokenizer, "no source column (source, Source, src or :START_ID)");
    if (target == kNone) throw invalid("edge", tokenizer, "no target column (target, Target, dst or :END_ID)");
    while (row.read(tokenizer)) {
      checkWidth("edge", tokenizer, row, names.size());
      // The target's look-up is asked of memory first and made last, so that
      // its slot comes in while the rest of the row is read.
      const std::string_view targetName = row[target];
      const CNodeIdKey targetKey = nodeIdKey(targetName);
      // With a label column the look-up goes through byName_, so fetching slots of the node sets
      // would gain nothing.
      if (!named_) {
        for (const CNodeSet& set : network_.nodeSets) set.prefetchNode(targetKey);
      }
      // Tables most often come grouped by their source (as Tabulink writes
      // them): a source like the row's before needs no look-up.
      const std::string_view sourceName = row[source];
      // The test of the set is needed for the first row, where an empty source name would equal
      // the still empty previous name.
      if (previousSource_.set < 0 || sourceName != previousSourceName_) {
        previousSource_ = nodeOf(tokenizer.lineNumber(), sourceName, nodeIdKey(sourceName), "source");
        // Copied, as the view ends when the tokenizer reads the next line.
        previousSourceName_.assign(sourceName);
      }
      float value = 1;
      if (weight != kNone && !row[weight].empty()) {
        value = wholeNumber(row[weight]);
        // True for a NaN alone, which differs from itself.
        if (value != value)
          throw invalid("edge", tokenizer, "the weight " + std::string(row[weight]) + " is no number");
      }
      const std::optional<bool> isDirected = directed == kNone ? true : directionOf(row[directed]);
      if (!isDirected) {
        throw invalid("edge", tokenizer, "the direction " + std::string(row[directed]) + " is neither true nor false");
      }
      // Follows the source's look-up, so that an edge from a new node to itself finds the node
      // just made and does not make a second one.
      const CNodeRef to = nodeOf(tokenizer.lineNumber(), targetName, targetKey, "target");
      // The filler picks the graph from the two node sets, the graph cell and the direction, so
      // rows of several graphs may be mixed in one table.
      const std::size_t placed = filler_.graphOf(network_.nodeSets[static_cast<std::size_t>(previousSource_.set)],
                                                 network_.nodeSets[static_cast<std::size_t>(to.set)],
                                                 graph == kNone ? std::string_view() : row[graph], !*isDirected);
      filler_.place(placed, previousSource_.index, to.index, value);
    }
    // Reached after the last row; until then the edges have just been handed to the filler.
    filler_.finish();
  }

  // Declared before filler_, which is initialized with it.
  CNetwork network_;
  std::unordered_map<std::string, CNodeRef, CViewHash, std::equal_to<>>
      byName_;  // by the tables' ids, when they are not the nodes' own
  bool named_ = false;
  bool haveNodes_ = false;
  std::int32_t lastSet_ = -1;
  CGraphFiller filler_{network_};
  CNodeRef previousSource_{-1, -1};
  std::string previousSourceName_;
  std::int64_t passedOver_ = 0;
};

}  // namespace

// The result is moved over after the reading, so an exception leaves the caller's network as it
// was.
std::int64_t readEdgeTables(CTokenizer& edges, CTokenizer* nodes, CNetwork& network) {
  CEdgeTableReader reader;
  const std::int64_t passedOver = reader.read(edges, nodes);
  network = std::move(reader.network());
  return passedOver;
}

// An empty node text stands for no node table, not for an empty one, which would be refused for
// its lack of a header.
std::int64_t readEdgeTableText(std::string_view edges, std::string_view nodes, CNetwork& network) {
  CTokenizer edgeTokens(CTokenizer::Text{edges});
  if (nodes.empty()) return readEdgeTables(edgeTokens, nullptr, network);
  CTokenizer nodeTokens(CTokenizer::Text{nodes});
  return readEdgeTables(edgeTokens, &nodeTokens, network);
}

// A node table that is named is used as given. Otherwise the one beside the edge table is taken if
// it exists, so "net.csv" also reads "net-nodes.csv".
std::int64_t readEdgeTableFiles(const std::string& edgesPath, const std::string& nodesPath, CNetwork& network) {
  std::string nodes = nodesPath;
  if (nodes.empty()) {
    // Receives a failure of the file check, which then counts as no node table instead of
    // throwing.
    std::error_code ignored;
    const std::string beside = edgeTableNodesPath(edgesPath);
    if (std::filesystem::is_regular_file(beside, ignored)) nodes = beside;
  }
  CTokenizer edgeTokens(edgesPath);
  if (nodes.empty()) return readEdgeTables(edgeTokens, nullptr, network);
  CTokenizer nodeTokens(nodes);
  return readEdgeTables(edgeTokens, &nodeTokens, network);
}
