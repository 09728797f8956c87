/*
 * Turns chosen graphs of a network into the bytes of an SVG, PNG or PDF file. The nodes of the
 * graphs' node sets first get one running numbering, and that number then indexes the drawn flags,
 * the degrees, the components and the table of Graphviz nodes. Edges are walked through
 * forEachEdge, so picking nodes, scaling widths and drawing agree on what counts as an edge. Nodes
 * are created before the edges that join them, and layout comes before rendering. A
 * CGraphvizDrawing holds the process-wide lock from its construction to its end, also when an
 * exception leaves the drawing.
 */
#include "app/picture/network_picture.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>

#include "base/nsp_exception.h"
#include "base/text.h"
#include "model/graph_mirror.h"

namespace {

// Colours that stay apart for most eyes, one a node set in the network's order.
constexpr const char* kPalette[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                    "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

// Goes by the position in the network, not in the picture, so a set keeps its colour whichever
// graphs are drawn. Past ten sets the colours repeat: position 12 gets the colour of position 2.
const char* colourOf(std::size_t set) { return kPalette[set % std::size(kPalette)]; }

// A node of the picture: its node set's position in the network and its index there.
struct CPictureNode {
  std::size_t set;
  std::int32_t index;
};

// The node sets of the graphs, each once, in the network's order, and where
// each one's nodes start in one numbering of all of them.
struct CNodeNumbering {
  std::vector<std::size_t> sets;                // positions in network.nodeSets
  std::map<std::size_t, std::int64_t> firstOf;  // set position -> first number
  std::int64_t count = 0;

  // With 3 nodes in set 0 and 4 in set 2, firstOf is {0: 0, 2: 3} and count is 7, so index 1 of
  // set 2 is number 4. A set outside the numbering makes at() throw.
  std::int64_t numberOf(std::size_t set, std::int32_t index) const { return firstOf.at(set) + index; }
};

// A linear search where the first match wins; a key without a match raises rather than returning a
// position the callers would index with.
std::size_t positionOf(const CNetwork& network, const CNodeSetKey& key) {
  for (std::size_t k = 0; k < network.nodeSets.size(); ++k) {
    if (typeEquals(network.nodeSets[k].key, key)) return k;
  }
  throw nsp_exception("The graph's node set " + key.type + " is missing");
}

CNodeNumbering numberNodes(const CNetwork& network, const std::vector<const CGraph*>& graphs) {
  std::vector<std::size_t> sets;
  for (const CGraph* graph : graphs) {
    sets.push_back(positionOf(network, graph->descriptor.source));
    sets.push_back(positionOf(network, graph->descriptor.target));
  }
  // A graph within one node set lists it twice, and graphs share sets. Without dropping the
  // repeats, count would grow once per mention and leave numbers that belong to no node.
  std::sort(sets.begin(), sets.end());
  sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
  CNodeNumbering numbering;
  numbering.sets = sets;
  for (const std::size_t set : sets) {
    numbering.firstOf[set] = numbering.count;
    numbering.count += network.nodeSets[set].nodeCount();
  }
  return numbering;
}

// Calls `visit(from, to, weight)` for each edge of the graphs, in node
// numbers, an undirected pair once.
template <typename Visit>
void forEachEdge(const CNetwork& network, const std::vector<const CGraph*>& graphs, const CNodeNumbering& numbering,
                 Visit&& visit) {
  for (const CGraph* graph : graphs) {
    const std::size_t rows = positionOf(network, graph->descriptor.source);
    const std::size_t columns = positionOf(network, graph->descriptor.target);
    for (std::int32_t row = 0; row < graph->rowCount(); ++row) {
      for (const auto& entry : graph->row(row)) {
        // An undirected edge's mirror entry is passed over here; otherwise it would count twice in
        // the degrees and be drawn twice.
        if (isMirrorEntry(*graph, row, entry.column, entry.value)) continue;
        visit(numbering.numberOf(rows, row), numbering.numberOf(columns, entry.column), entry.edge().value);
      }
    }
  }
}

// Which nodes to draw: all of them, or past `largestDrawn` the highest-degree
// nodes of the largest weakly connected component.
std::vector<bool> nodesToDraw(const CNetwork& network, const std::vector<const CGraph*>& graphs,
                              const CNodeNumbering& numbering, std::int64_t largestDrawn) {
  const auto count = static_cast<std::size_t>(numbering.count);
  std::vector<bool> drawn(count, true);
  if (numbering.count <= largestDrawn) return drawn;

  // A union-find forest: each node starts as its own root, and a node without edges stays a
  // component of one.
  std::vector<std::size_t> parent(count);
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  // Follows parents to the root and points the nodes it passes at their grandparents, which
  // shortens later searches without changing a root.
  const auto root = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::vector<std::int64_t> degree(count, 0);
  forEachEdge(network, graphs, numbering, [&](std::int64_t from, std::int64_t to, float) {
    // Both ends gain one whatever the edge's direction, so a self-loop adds two to its node. The
    // same pair linked in two graphs counts in both.
    ++degree[static_cast<std::size_t>(from)];
    ++degree[static_cast<std::size_t>(to)];
    // Joining the two roots without regard to direction is what makes the components weakly
    // connected ones.
    parent[root(static_cast<std::size_t>(from))] = root(static_cast<std::size_t>(to));
  });
  // Sizes are gathered at the roots, and other entries stay 0. On a tie max_element takes the
  // first, so the component whose root has the lowest number wins.
  std::vector<std::int64_t> componentSize(count, 0);
  for (std::size_t i = 0; i < count; ++i) ++componentSize[root(i)];
  const std::size_t largest =
      static_cast<std::size_t>(std::max_element(componentSize.begin(), componentSize.end()) - componentSize.begin());

  std::vector<std::size_t> members;
  for (std::size_t i = 0; i < count; ++i) {
    if (root(i) == largest) members.push_back(i);
  }
  // The component may hold fewer nodes than the limit; the rest is not filled up from other
  // components.
  const std::size_t kept = std::min(members.size(), static_cast<std::size_t>(largestDrawn));
  // Equal degrees go by the lower number, which makes the order total and the choice the same on
  // each run.
  std::partial_sort(
      members.begin(), members.begin() + static_cast<std::ptrdiff_t>(kept), members.end(),
      [&](std::size_t a, std::size_t b) { return degree[a] != degree[b] ? degree[a] > degree[b] : a < b; });
  std::fill(drawn.begin(), drawn.end(), false);
  for (std::size_t k = 0; k < kept; ++k) drawn[members[k]] = true;
  return drawn;
}

// Graphviz reads backslashes in labels as escapes (\N, \G, \n).
std::string plainLabel(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Doubling the backslash makes Graphviz print it: an id a\N shows as written instead of as the
    // node's name. Line breaks become blanks, so a label stays on one line.
    if (c == '\\') out += '\\';
    out += c == '\n' || c == '\r' ? ' ' : c;
  }
  return out;
}

// Node set names go into the caption's markup, where a bare & or < would break the parse. Bytes of
// multi-byte UTF-8 characters match no case and pass unchanged.
std::string htmlText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The caption, as Graphviz's HTML-like text: a legend of the node sets' colours, and what was left out.
std::string captionOf(const CNetwork& network, const CNodeNumbering& numbering, std::int64_t drawn) {
  std::string caption;
  for (const std::size_t set : numbering.sets) {
    caption += "<font color=\"" + std::string(colourOf(set)) + "\">&#9679; " +
               htmlText(network.nodeSets[set].typeName()) + "</font>&nbsp;&nbsp;";
  }
  if (drawn < numbering.count) {
    caption += "<br/>the " + intToText(drawn) + " nodes of highest degree in the largest component, of " +
               intToText(numbering.count) + " nodes";
  }
  return caption;
}

// agsafeset declares the attribute with an empty default where the graph does not know it yet,
// then sets it. It keeps its own copy of the value, so a temporary string will do; the casts serve
// its non-const parameters.
void set(void* object, const char* name, const std::string& value) {
  agsafeset(object, const_cast<char*>(name), const_cast<char*>(value.c_str()), const_cast<char*>(""));
}

// One Graphviz context for the process, kept to its end: its text-layout
// plugin remembers the last font it measured by pointer, and a context freed
// between two drawings leaves that pointer dangling. Graphviz is not safe
// for threads, so one drawing runs at a time.
GVC_t* sharedContext() {
  static GVC_t* const context = gvContext();
  return context;
}

std::mutex& drawingMutex() {
  static std::mutex mutex;
  return mutex;
}

// Owns a Graphviz graph and its layout for the length of one drawing.
class CGraphvizDrawing {
public:
  explicit CGraphvizDrawing(bool directed) : lock_(drawingMutex()), context_(sharedContext()) {
    char name[] = "network";
    graph_ = agopen(name, directed ? Agdirected : Agundirected, nullptr);
  }
  // The body runs before the members are destroyed, so the layout and the graph are freed while
  // the lock is still held. The layout goes first, as it hangs on the graph.
  ~CGraphvizDrawing() {
    if (laidOut_) gvFreeLayout(context_, graph_);
    agclose(graph_);
  }
  CGraphvizDrawing(const CGraphvizDrawing&) = delete;
  CGraphvizDrawing& operator=(const CGraphvizDrawing&) = delete;

  Agraph_t* graph() const { return graph_; }

  std::string render(const std::string& layout, const char* format) {
    if (gvLayout(context_, graph_, layout.c_str()) != 0) {
      throw nsp_exception("Graphviz could not lay out the picture with " + layout);
    }
    // Set before rendering, so that a failed render still has its layout freed by the destructor.
    laidOut_ = true;
    char* data = nullptr;
    unsigned int length = 0;
    if (gvRenderData(context_, graph_, format, &data, &length) != 0 || data == nullptr) {
      throw nsp_exception(std::string("Graphviz could not render the picture as ") + format);
    }
    // Copied by length, since PNG and PDF data hold zero bytes. The buffer is Graphviz's and goes
    // back through its own function.
    std::string bytes(data, length);
    gvFreeRenderData(data);
    return bytes;
  }

private:
  // Declared first, so it is locked before the shared context is fetched and released last. The
  // mutex is not recursive: a thread must not start a second drawing while it holds one.
  std::lock_guard<std::mutex> lock_;
  GVC_t* context_;
  Agraph_t* graph_;
  bool laidOut_ = false;
};

const char* rendererOf(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng: return "png";
    case PictureFormat::kPdf: return "pdf";
    case PictureFormat::kSvg: break;
  }
  return "svg";
}

}  // namespace

bool isPictureLayout(const std::string& layout) {
  return layout == "sfdp" || layout == "neato" || layout == "fdp" || layout == "circo";
}

// Leaves `format` untouched when it returns false.
bool pictureFormatOfName(const std::string& fileName, PictureFormat& format) {
  const std::string name = toLower(fileName);
  if (name.ends_with(".svg")) {
    format = PictureFormat::kSvg;
  } else if (name.ends_with(".png")) {
    format = PictureFormat::kPng;
  } else if (name.ends_with(".pdf")) {
    format = PictureFormat::kPdf;
  } else {
    return false;
  }
  return true;
}

CPicture drawNetwork(const CNetwork& network, const CPictureRequest& request) {
  // Checked before the lock is taken and before any work on the nodes.
  if (!isPictureLayout(request.layout)) throw nsp_exception("Unknown layout " + request.layout);
  const CNodeNumbering numbering = numberNodes(network, request.graphs);
  const std::vector<bool> drawn = nodesToDraw(network, request.graphs, numbering, request.largestDrawn);
  const auto drawnCount = static_cast<std::int64_t>(std::count(drawn.begin(), drawn.end(), true));
  // Graphviz knows one kind of edge per graph, so a single directed graph makes the whole picture
  // directed.
  const bool directed = std::any_of(request.graphs.begin(), request.graphs.end(),
                                    [](const CGraph* graph) { return !graph->undirected(); });

  CGraphvizDrawing drawing(directed);
  Agraph_t* graph = drawing.graph();
  // The string must be marked as HTML-like by agstrdup_html; set as plain text, its tags would be
  // printed. The reference taken here is given back once the label is set.
  char* caption = agstrdup_html(graph, const_cast<char*>(captionOf(network, numbering, drawnCount).c_str()));
  agsafeset(graph, const_cast<char*>("label"), caption, const_cast<char*>(""));
  agstrfree(graph, caption);
  set(graph, "fontname", "Helvetica");
  set(graph, "overlap", "prism");
  set(graph, "outputorder", "edgesfirst");
  // Goes by the nodes drawn, not by all: a large network cut down to 200 nodes still gets labels.
  const bool labelled = drawnCount <= kLabelledNodes;

  // Indexed by node number; null marks a node left out, which the edge pass relies on.
  std::vector<Agnode_t*> nodes(static_cast<std::size_t>(numbering.count), nullptr);
  for (const std::size_t setAt : numbering.sets) {
    const CNodeSet& set_ = network.nodeSets[setAt];
    for (std::int32_t index = 0; index < set_.nodeCount(); ++index) {
      const auto number = static_cast<std::size_t>(numbering.numberOf(setAt, index));
      if (!drawn[number]) continue;
      // Named by number, since agnode returns the existing node for a known name, and two node
      // sets may hold the same id. The id appears in the label.
      std::string name = intToText(static_cast<std::int64_t>(number));
      Agnode_t* node = agnode(graph, name.data(), 1);
      set(node, "style", "filled");
      set(node, "fillcolor", colourOf(setAt));
      set(node, "color", colourOf(setAt));
      set(node, "shape", labelled ? "ellipse" : "point");
      set(node, "fontname", "Helvetica");
      set(node, "fontcolor", "white");
      set(node, "label", labelled ? plainLabel(set_.node(index).id()) : std::string());
      nodes[number] = node;
    }
  }

  // Widths from 0.5 to 4 points by the size of the weight among the drawn edges.
  double smallest = INFINITY;
  double largest = 0;
  // Widths go by magnitude, so -4 weighs as much as 4. Without edges `smallest` stays infinite,
  // but then the next pass has no width to compute.
  forEachEdge(network, request.graphs, numbering, [&](std::int64_t, std::int64_t, float weight) {
    smallest = std::min(smallest, std::fabs(static_cast<double>(weight)));
    largest = std::max(largest, std::fabs(static_cast<double>(weight)));
  });
  CPicture picture;
  forEachEdge(network, request.graphs, numbering, [&](std::int64_t from, std::int64_t to, float weight) {
    Agnode_t* tail = nodes[static_cast<std::size_t>(from)];
    Agnode_t* head = nodes[static_cast<std::size_t>(to)];
    // An edge needs both ends in the picture; others are neither drawn nor counted.
    if (tail == nullptr || head == nullptr) return;
    // No name and a graph that is not strict: a pair linked in two graphs gets two parallel edges.
    Agedge_t* edge = agedge(graph, tail, head, nullptr, 1);
    const double span = largest - smallest;
    // With magnitudes from 1 to 5, a weight of -3 has share 0.5 and width 2.25. Where all are
    // equal the span is 0, and 0.5 avoids dividing by it.
    const double share = span > 0 ? (std::fabs(static_cast<double>(weight)) - smallest) / span : 0.5;
    set(edge, "penwidth", realToText(0.5 + 3.5 * share));
    set(edge, "color", "#00000066");
    ++picture.edgesDrawn;
  });

  picture.bytes = drawing.render(request.layout, rendererOf(request.format));
  picture.nodesDrawn = drawnCount;
  picture.nodesInAll = numbering.count;
  return picture;
}
