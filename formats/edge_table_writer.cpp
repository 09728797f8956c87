/*
 * Writes a network as two comma-separated tables, one row per node and one per edge, in the column
 * layout one of four dialects expects. CEdgeTableDocument does the work: its constructor fixes the
 * unique node names and the property columns, and write() settles a few flags about the whole
 * network before it puts out any header. Headers and rows are built by separate methods that
 * consult the same flags and dialect, so a column changed in one must be changed in the other.
 * What the tables cannot hold is counted in the caller's CLeftBehind instead of stopping the
 * write. The file variant opens both targets first and commits them as a pair.
 */
#include "formats/edge_table_writer.h"

#include <ostream>
#include <unordered_map>
#include <vector>

#include "base/atomic_file.h"
#include "base/buffered_output.h"
#include "base/nsp_exception.h"
#include "base/shortest_real.h"
#include "base/text.h"
#include "formats/quoted_label.h"
#include "model/network_file_counts.h"
#include "model/written_edges.h"

namespace {

// Ends the rows of both tables. Headers and node rows get it from line(), edge rows as the end of
// the tail made in edgeRowParts.
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kDelimiters = ",";

void appendField(std::string& out, std::string_view text) { appendQuotedLabel(out, text, kDelimiters); }

// The node properties by name, in the order first met, with whether every
// value of each is a number.
class CPropertyColumns {
public:
  // Goes through all nodes before anything is written, because the header needs the full list of
  // columns and their kinds.
  explicit CPropertyColumns(const CNetwork& network) {
    for (const CNodeSet& set : network.nodeSets) {
      for (const CNode& node : set.nodes()) {
        for (const CAttribute& property : node.properties()) note(property);
      }
    }
  }
  std::size_t size() const noexcept { return names_.size(); }
  const std::string& name(std::size_t k) const { return names_[k]; }
  bool real(std::size_t k) const { return real_[k]; }
  // Throws for a name the constructor did not meet. That cannot happen while the network stays
  // unchanged between construction and writing.
  std::size_t indexOf(const std::string& name) const { return index_.at(name); }

private:
  void note(const CAttribute& property) {
    auto found = index_.find(property.name);
    if (found == index_.end()) {
      found = index_.emplace(property.name, names_.size()).first;
      names_.push_back(property.name);
      // A column counts as numeric until one value says otherwise and never turns back: the values
      // 30.5, "old", 31 leave it text, whatever their order.
      real_.push_back(true);
    }
    if (property.data.type() != CData::kTypeReal) real_[found->second] = false;
  }

  std::vector<std::string> names_;
  std::vector<bool> real_;
  // Gives each name its position in names_ and real_, which grow together in note().
  std::unordered_map<std::string, std::size_t> index_;
};

// One pair of tables, meant for a single call of write(). It keeps references to the network and
// the tally, so both must outlive it.
class CEdgeTableDocument {
public:
  CEdgeTableDocument(const CNetwork& network, std::ostream& edges, std::ostream& nodes, EdgeTableDialect dialect,
                     CLeftBehind& leftBehind)
      : network_(network),
        edges_(edges),
        nodes_(nodes),
        dialect_(dialect),
        leftBehind_(leftBehind),
        names_(network),
        columns_(network) {}

  // The flags come first because headers and rows both depend on them, and header and rows of a
  // table must agree on the number of columns.
  void write() {
    countLeftBehind();
    for (const CGraph& graph : network_.graphs) anyUndirected_ = anyUndirected_ || graph.undirected();
    // A label column is needed once a written name differs from the node's id, as with agent:x for
    // x; otherwise the id column already says it. Gephi gets one in any case.
    labelled_ = dialect_ == EdgeTableDialect::kGephi || names_.anyRenamed();
    // The edge header can name one id space per column. With several node sets a column may mix
    // them, as when one graph ends at agents and another at tasks, so the space is then left out.
    if (network_.nodeSets.size() == 1) idSpace_ = "(" + network_.nodeSets[0].typeName() + ")";
    writeNodeHeader();
    for (std::size_t k = 0; k < network_.nodeSets.size(); ++k) writeNodes(k);
    writeEdgeHeader();
    for (const CGraph& graph : network_.graphs) writeEdges(graph);
    nodes_.flush();
    edges_.flush();
  }

private:
  // Takes the losses that can be seen without writing a row. Repeated properties and number-like
  // text are counted later, in writeProperties, where the cells are filled.
  void countLeftBehind() {
    const CNetworkExtras extras = countNetworkExtras(network_);
    leftBehind_.addCount(extras.nodeTitles, "node title");
    leftBehind_.addCount(extras.edgeAttributes, "edge attribute");
    leftBehind_.addCount(network_.id.empty() ? 0 : 1, "network id");
    leftBehind_.addCount(extras.networkProperties, "network property", "network properties");
    leftBehind_.addCount(extras.graphProperties, "graph property", "graph properties");
    leftBehind_.addCount(extras.measures, "measure");
    leftBehind_.addCount(extras.timePeriod ? 1 : 0, "time period");
    for (const CNodeSet& set : network_.nodeSets) {
      // A node set is known to the tables just by the type cell of its nodes, so an empty one
      // leaves no row; the same holds below for a graph without edges.
      leftBehind_.addCount(set.nodeCount() == 0 ? 1 : 0, "node set without nodes", "node sets without nodes");
      for (const CNode& node : set.nodes()) {
        leftBehind_.addCount(labelHoldsCarriageReturn(node.id()) ? 1 : 0,
                             "id with a carriage return written as a line feed",
                             "ids with carriage returns written as line feeds");
      }
    }
    for (const CGraph& graph : network_.graphs) {
      leftBehind_.addCount(graph.edgeCount() == 0 ? 1 : 0, "graph without edges", "graphs without edges");
    }
  }

  void field(CBufferedOutput& out, std::string_view text) { appendField(out.text(), text); }
  void line(CBufferedOutput& out) {
    out.put(kLineEnd);
    out.lineDone();
  }

  void writeNodeHeader() {
    switch (dialect_) {
      case EdgeTableDialect::kGephi: nodes_.put("Id,Label,Type"); break;
      case EdgeTableDialect::kNeo4j:
        // Quoted as a field because the id space contains a node set's type name, which may hold a
        // comma.
        field(nodes_, "id:ID" + idSpace_);
        nodes_.put(",:LABEL");
        break;
      default: nodes_.put("id,type"); break;
    }
    if (labelled_ && dialect_ != EdgeTableDialect::kGephi) nodes_.put(",label");
    for (std::size_t k = 0; k < columns_.size(); ++k) {
      std::string name = columns_.name(k);
      // A property named like one of the tables' own columns would be taken for that column on
      // reading. The underscore keeps them apart, so a property called type gets the header _type.
      if (isEdgeTableColumnName(name)) name.insert(0, "_");
      // Added after the underscore check, which has to see the bare name. One text value in the
      // column is enough to leave the suffix off.
      if (dialect_ == EdgeTableDialect::kNeo4j && columns_.real(k)) name += ":float";
      nodes_.put(',');
      field(nodes_, name);
    }
    line(nodes_);
  }

  void writeNodes(std::size_t k) {
    const CNodeSet& set = network_.nodeSets[k];
    std::string type;
    appendField(type, set.typeName());
    // One slot per property column, reused from row to row along with `value` to save allocations.
    std::vector<const CAttribute*> cells(columns_.size());
    std::string value;
    for (std::int32_t i = 0; i < set.nodeCount(); ++i) {
      const CNode& node = set.node(i);
      // The unique name, which writeEdges also uses for both ends of an edge; the two tables are
      // joined by it. The node's own id goes into the label column.
      field(nodes_, names_.name(k, i));
      nodes_.put(',');
      if (dialect_ == EdgeTableDialect::kGephi) {
        field(nodes_, node.id());
        nodes_.put(',');
        nodes_.put(type);
      } else {
        nodes_.put(type);
        if (labelled_) {
          nodes_.put(',');
          field(nodes_, node.id());
        }
      }
      if (!cells.empty()) writeProperties(node, cells, value);
      line(nodes_);
    }
  }

  void writeProperties(const CNode& node, std::vector<const CAttribute*>& cells, std::string& value) {
    // Clears the previous node's pointers, which would otherwise show up in this node's empty
    // cells.
    std::fill(cells.begin(), cells.end(), nullptr);
    for (const CAttribute& property : node.properties()) {
      const CAttribute*& cell = cells[columns_.indexOf(property.name)];
      // A cell holds one value, so the first property of a name stays and later ones are counted.
      // For ann the slots become age, city, null, giving ",30.5,Köln,".
      if (cell != nullptr) {
        leftBehind_.addCount(1, "repeated node property", "repeated node properties");
      } else {
        cell = &property;
      }
    }
    for (const CAttribute* cell : cells) {
      nodes_.put(',');
      // The comma is already out, so an absent property still takes up its column.
      if (cell == nullptr) continue;
      double real = 0;
      value.clear();
      if (cell->data.getReal(0, real)) {
        appendShortestReal(value, real);
      } else {
        cell->data.getText(0, value);
        // In the table the text "12" looks the same as the number 12, so its kind may be lost on
        // reading. The value is written all the same and the loss counted.
        if (edgeTableNumber(value))
          leftBehind_.addCount(1, "text value that reads as a number", "text values that read as numbers");
      }
      field(nodes_, value);
    }
  }

  void writeEdgeHeader() {
    switch (dialect_) {
      case EdgeTableDialect::kGephi: edges_.put("Source,Target,Type,Weight,Kind"); break;
      case EdgeTableDialect::kNeo4j:
        field(edges_, ":START_ID" + idSpace_);
        edges_.put(',');
        field(edges_, ":END_ID" + idSpace_);
        edges_.put(",:TYPE,weight:float");
        // Present in header and rows under the same flag; edgeRowParts adds the matching cell.
        // Gephi needs no such test, since its Type column states the direction on each row.
        if (anyUndirected_) edges_.put(",directed:boolean");
        break;
      case EdgeTableDialect::kGraphframes:
        edges_.put("src,dst,weight,graph");
        if (anyUndirected_) edges_.put(",directed");
        break;
      case EdgeTableDialect::kPlain:
        edges_.put("source,target,weight,graph");
        if (anyUndirected_) edges_.put(",directed");
        break;
    }
    line(edges_);
  }

  // What stands between the target and the weight, and after the weight,
  // on every row of `graph`.
  void edgeRowParts(const CGraph& graph, std::string& middle, std::string& tail) const {
    // The column is called directed, so an undirected graph says "false".
    const std::string_view direction = graph.undirected() ? "false" : "true";
    // For the undirected graph friends the plain dialect gives middle "," and tail
    // ",friends,false"; Neo4j gives ",friends," and ",false", as its type stands before the
    // weight; Gephi gives ",Undirected," and ",friends". The line end is added to each tail.
    middle = ",";
    tail.clear();
    switch (dialect_) {
      case EdgeTableDialect::kGephi:
        middle += graph.undirected() ? "Undirected," : "Directed,";
        tail = ",";
        appendField(tail, graph.descriptor.id);
        break;
      case EdgeTableDialect::kNeo4j:
        appendField(middle, graph.descriptor.id);
        middle += ",";
        if (anyUndirected_) tail = "," + std::string(direction);
        break;
      default:
        tail = ",";
        appendField(tail, graph.descriptor.id);
        if (anyUndirected_) tail += "," + std::string(direction);
        break;
    }
    tail += kLineEnd;
  }

  void writeEdges(const CGraph& graph) {
    // Tells which node sets the graph's rows and columns stand for, and which entries to skip.
    const CWrittenEdges written(network_, graph);
    const std::size_t rowSet = written.rows;
    const std::size_t columnSet = written.columns;
    std::string middle;
    std::string tail;
    edgeRowParts(graph, middle, tail);
    std::string source;
    // Rows are appended straight to the output's buffer, so the loop must call lineDone() itself
    // after each one.
    std::string& text = edges_.text();
    for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
      if (graph.row(row).empty()) continue;
      // The quoted source and its comma are made once per matrix row and copied in front of each
      // of its edges.
      source.clear();
      appendField(source, names_.name(rowSet, row));
      source.push_back(',');
      for (const auto& entry : graph.row(row)) {
        const float weight = entry.edge().value;
        // Keeps an undirected edge to one row: with ann to b written, the stored entry from b to
        // ann is passed over.
        if (written.leavesOut(row, entry.column, weight)) continue;
        text.append(source);
        appendField(text, names_.name(columnSet, entry.column));
        text.append(middle);
        appendShortestReal(text, weight);
        text.append(tail);
        edges_.lineDone();
      }
    }
  }

  const CNetwork& network_;
  CBufferedOutput edges_;
  CBufferedOutput nodes_;
  EdgeTableDialect dialect_;
  CLeftBehind& leftBehind_;
  CUniqueNodeNames names_;
  CPropertyColumns columns_;
  std::string idSpace_;  // Neo4j's "(TYPE)" of a network of one node set
  bool anyUndirected_ = false;
  // Whether node rows carry a label column; settled in write() before the node header.
  bool labelled_ = false;
};

}  // namespace

void writeEdgeTables(const CNetwork& network, std::ostream& edges, std::ostream& nodes, EdgeTableDialect dialect,
                     CLeftBehind& leftBehind) {
  CEdgeTableDocument(network, edges, nodes, dialect, leftBehind).write();
}

void writeEdgeTableFiles(const CNetwork& network, const std::string& edgesPath, const std::string& nodesPath,
                         EdgeTableDialect dialect, CLeftBehind& leftBehind) {
  // An empty path puts the node table beside the edge table, net.csv giving net-nodes.csv, which
  // is where the reader looks for it.
  const std::string nodesTarget = nodesPath.empty() ? edgeTableNodesPath(edgesPath) : nodesPath;
  CAtomicFile edges(edgesPath);
  if (!edges.stream().good()) throw nsp_exception("Could not open file for writing: " + edgesPath);
  CAtomicFile nodes(nodesTarget);
  if (!nodes.stream().good()) throw nsp_exception("Could not open file for writing: " + nodesTarget);
  writeEdgeTables(network, edges.stream(), nodes.stream(), dialect, leftBehind);
  // Reached after both tables are written in full. An exception before this point leaves the
  // function without committing either file, so a new edge table is not paired with an old node
  // table.
  CAtomicFile::commitPair(edges, nodes);
}
