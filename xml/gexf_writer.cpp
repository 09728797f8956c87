/*
 * Writes a network as GEXF in two passes, because the document declares its attributes ahead of
 * the nodes and edges that use them. plan goes over the whole network to settle the columns, the
 * directions and what is left behind; write then puts out the parts in document order. A column's
 * number in CAttributeColumns is both the id in the declaration and the "for" of each value, so
 * plan must have noted every attribute before any is written. The file version writes to a
 * CAtomicFile and commits it at the end.
 */
#include "xml/gexf_writer.h"

#include <ostream>
#include <unordered_map>
#include <vector>

#include "base/atomic_file.h"
#include "base/buffered_output.h"
#include "base/nsp_exception.h"
#include "base/shortest_real.h"
#include "base/text.h"
#include "model/network_file_counts.h"
#include "model/written_edges.h"
#include "xml/gexf_format.h"
#include "xml/graphml_extras.h"
#include "xml/graphml_writer.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The declared attributes of one class in the order first met: our own, by
// their titles, and the properties, by name, titled as GraphML keys are so
// that no property takes a title of ours.
class CAttributeColumns {
public:
  // Leaves index_ alone, so a property of the same name gets a column of its own. The answer is
  // the column's number.
  std::size_t own(std::string title) {
    titles_.push_back(std::move(title));
    real_.push_back(false);
    return titles_.size() - 1;
  }
  // A column starts as real and becomes a string for good at the first value of another type: an
  // age of 30 on one node and "old" on another gives one string column, since a declaration has a
  // single type.
  void note(const CAttribute& property) {
    auto found = index_.find(property.name);
    if (found == index_.end()) {
      // The size before the title is added is the new column's number: with type and title at 0
      // and 1, the first property gets 2.
      found = index_.emplace(property.name, titles_.size()).first;
      titles_.push_back(graphmlPropertyKeyName(property.name));
      real_.push_back(true);
    }
    if (property.data.type() != CData::kTypeReal) real_[found->second] = false;
  }
  // Throws std::out_of_range for a name that note has not seen.
  std::size_t indexOf(const std::string& name) const { return index_.at(name); }
  std::size_t size() const noexcept { return titles_.size(); }
  const std::string& title(std::size_t k) const { return titles_[k]; }
  bool real(std::size_t k) const { return real_[k]; }

private:
  std::vector<std::string> titles_;
  std::vector<bool> real_;
  std::unordered_map<std::string, std::size_t> index_;  // of the properties
};

// Whether a node of `network` has a property named `name`.
bool anyNodeProperty(const CNetwork& network, std::string_view name) {
  for (const CNodeSet& set : network.nodeSets) {
    for (const CNode& node : set.nodes()) {
      for (const CAttribute& property : node.properties()) {
        if (property.name == name) return true;
      }
    }
  }
  return false;
}

// Keeps references to the network and the summary, so both must outlive it. Meant for a single
// write, as plan adds to the columns and the counts.
class CGexfDocument {
public:
  CGexfDocument(const CNetwork& network, std::ostream& out, CLeftBehind& leftBehind)
      : network_(network), out_(out), leftBehind_(leftBehind), names_(network) {}

  void write() {
    plan();
    put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    line();
    put("<gexf xmlns=\"");
    put(kGexfNamespace);
    put("\" version=\"1.3\">");
    line();
    put("  <meta>");
    line();
    if (!network_.id.empty()) {
      put("    <description>");
      text(network_.id);
      put("</description>");
      line();
    }
    writeStructure();
    put("  </meta>");
    line();
    put("  <graph mode=\"static\" defaultedgetype=\"");
    put(allUndirected_ ? "undirected" : "directed");
    put("\">");
    line();
    writeDeclarations();
    put("    <nodes>");
    line();
    for (std::size_t k = 0; k < network_.nodeSets.size(); ++k) writeNodes(k);
    put("    </nodes>");
    line();
    put("    <edges>");
    line();
    for (const CGraph& graph : network_.graphs) writeEdges(graph);
    put("    </edges>");
    line();
    put("  </graph>");
    line();
    put("</gexf>");
    line();
    // Passes on what is still buffered, so that the stream holds the whole document when write
    // returns.
    out_.flush();
  }

private:
  void put(std::string_view piece) { out_.put(piece); }
  void text(std::string_view value) { appendGraphmlText(out_.text(), value); }
  void line() {
    out_.put(kLineEnd);
    out_.lineDone();
  }

  void plan() {
    const CNetworkExtras extras = countNetworkExtras(network_);
    leftBehind_.addCount(extras.measures, "measure");
    leftBehind_.addCount(extras.networkProperties, "network property", "network properties");
    leftBehind_.addCount(extras.graphProperties, "graph property", "graph properties");
    leftBehind_.addCount(extras.timePeriod ? 1 : 0, "time period");
    const CGraphDirections directions = graphDirections(network_);
    allUndirected_ = directions.allUndirected;
    mixed_ = directions.mixed;
    for (const CGraph& graph : network_.graphs) {
      // Takes in every edge, even those writeEdges will leave out as the second half of a pair.
      for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
        for (const auto& entry : graph.row(row)) {
          for (const CAttribute& attribute : entry.edge().attributes()) edgeColumns_.note(attribute);
        }
      }
    }
    // Only node properties matter for the names, as the type and title columns belong to the node
    // class alone.
    const auto ownTitle = [&](std::string_view role) {
      return graphmlRoleKeyName(role, anyNodeProperty(network_, role));
    };
    // The first column added, so the node set has the id 0; the title, where there is one, gets 1,
    // and the properties follow.
    typeColumn_ = nodeColumns_.own(ownTitle(kGexfTypeAttribute));
    bool anyTitle = false;
    for (const CNodeSet& set : network_.nodeSets) {
      for (const CNode& node : set.nodes()) anyTitle = anyTitle || !node.title().empty();
    }
    // Without any title titleColumn_ stays 0, the type's column, but writeNodes uses it only for a
    // node that has a title.
    if (anyTitle) titleColumn_ = nodeColumns_.own(ownTitle(kGexfTitleAttribute));
    for (const CNodeSet& set : network_.nodeSets) {
      for (const CNode& node : set.nodes()) {
        for (const CAttribute& property : node.properties()) nodeColumns_.note(property);
      }
    }
  }

  void writeStructure() {
    put("    <");
    put(kGexfStructureElement);
    put(" xmlns:");
    put(kGexfOwnPrefix);
    put("=\"");
    put(kGexfOwnNamespace);
    put("\">");
    text(networkStructureText(network_));
    put("</");
    put(kGexfStructureElement);
    put(">");
    line();
  }

  void declare(std::string_view kind, const CAttributeColumns& columns) {
    // A network whose edges carry no attributes gets no edge class at all. The node class always
    // has at least the type.
    if (columns.size() == 0) return;
    put("    <attributes class=\"");
    put(kind);
    put("\">");
    line();
    for (std::size_t k = 0; k < columns.size(); ++k) {
      put("      <attribute id=\"");
      out_.putInt(static_cast<std::int64_t>(k));
      put("\" title=\"");
      text(columns.title(k));
      put(columns.real(k) ? "\" type=\"double\"/>" : "\" type=\"string\"/>");
      line();
    }
    put("    </attributes>");
    line();
  }

  void writeDeclarations() {
    declare("node", nodeColumns_);
    declare("edge", edgeColumns_);
  }

  void value(std::size_t column, std::string_view text) {
    put("<attvalue for=\"");
    out_.putInt(static_cast<std::int64_t>(column));
    put("\" value=\"");
    // The parameter hides the method of the same name, hence this->.
    this->text(text);
    put("\"/>");
  }

  // Writes one value for each name, the first in the list; `what` is the word under which
  // leftBehind_ is told of others. A number is written in its shortest form, so 30 becomes "30"
  // and 41.5 becomes "41.5".
  void values(const CAttributeList& list, const CAttributeColumns& columns, std::string_view what) {
    forEachFirstOfName(list, leftBehind_, what, [&](const CAttribute& property) {
      double real = 0;
      if (property.data.getReal(0, real)) {
        std::string number;
        appendShortestReal(number, real);
        value(columns.indexOf(property.name), number);
      } else {
        std::string textValue;
        property.data.getText(0, textValue);
        value(columns.indexOf(property.name), textValue);
      }
    });
  }

  void writeNodes(std::size_t k) {
    const CNodeSet& set = network_.nodeSets[k];
    // The same for all nodes of the set, so it is built and escaped once and then put as it
    // stands.
    std::string typeValue = "<attvalue for=\"" + intToText(static_cast<std::int64_t>(typeColumn_)) + "\" value=\"";
    appendGraphmlText(typeValue, set.typeName());
    typeValue += "\"/>";
    for (std::int32_t i = 0; i < set.nodeCount(); ++i) {
      const CNode& node = set.node(i);
      put("      <node id=\"");
      // The id is the name made unique across the node sets, which the edges refer to; the label
      // keeps the node's own id, which the reader takes back.
      text(names_.name(k, i));
      put("\" label=\"");
      text(node.id());
      put("\"><attvalues>");
      put(typeValue);
      if (!node.title().empty()) value(titleColumn_, node.title());
      values(node.properties(), nodeColumns_, "node property");
      put("</attvalues></node>");
      line();
    }
  }

  void writeEdges(const CGraph& graph) {
    const CWrittenEdges written(network_, graph);
    const std::size_t rowSet = written.rows;
    const std::size_t columnSet = written.columns;
    // Follows the weight, so it begins by closing that quote and ends by closing its own last one:
    // `" kind="friends" type="undirected"` when the directions are mixed. Built once, as it is the
    // same for the whole graph.
    std::string tail = "\" kind=\"";
    appendGraphmlText(tail, graph.descriptor.id);
    if (mixed_) tail += graph.undirected() ? "\" type=\"undirected" : "\" type=\"directed";
    tail += "\"";
    for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
      for (const auto& entry : graph.row(row)) {
        const float weight = entry.edge().value;
        // Comes before the id is taken, so the edges written are numbered without gaps.
        if (written.leavesOut(row, entry.column, weight)) continue;
        put("      <edge id=\"");
        out_.putInt(edgeCount_++);
        put("\" source=\"");
        text(names_.name(rowSet, row));
        put("\" target=\"");
        text(names_.name(columnSet, entry.column));
        put("\" weight=\"");
        appendShortestReal(out_.text(), weight);
        put(tail);
        const CAttributeList& attributes = entry.edge().attributes();
        if (attributes.empty()) {
          put("/>");
        } else {
          put("><attvalues>");
          values(attributes, edgeColumns_, "edge attribute");
          put("</attvalues></edge>");
        }
        line();
      }
    }
  }

  const CNetwork& network_;
  CBufferedOutput out_;
  CLeftBehind& leftBehind_;
  CUniqueNodeNames names_;
  CAttributeColumns nodeColumns_;
  CAttributeColumns edgeColumns_;
  std::size_t typeColumn_ = 0;
  std::size_t titleColumn_ = 0;
  // Runs on through all graphs, because edge ids must differ within the whole document.
  std::int64_t edgeCount_ = 0;
  bool allUndirected_ = false;
  bool mixed_ = false;
};

}  // namespace

void writeGexf(const CNetwork& network, std::ostream& out, CLeftBehind& leftBehind) {
  CGexfDocument(network, out, leftBehind).write();
}

void writeGexfFile(const CNetwork& network, const std::string& path, CLeftBehind& leftBehind) {
  CAtomicFile file(path);
  // Checked before anything is written, so a path that cannot be opened is reported by name.
  if (!file.stream().good()) throw nsp_exception("Could not open file for writing: " + path);
  writeGexf(network, file.stream(), leftBehind);
  // Reached only when the whole document has been written; a throw on the way leaves the file
  // uncommitted.
  file.commit();
}
