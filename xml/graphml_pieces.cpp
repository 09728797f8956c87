/*
 * Reads the edges of a document with several parsers at once. suspend halts the main parser at an
 * edge, and readPieces cuts the text from there on at edge tags and gives each piece to a reader
 * of its own, wrapped in the root and graph tags so that it is a document by itself. These readers
 * only collect edges, through keepInPiece, and takePieces then puts them into the graphs in file
 * order. Where a piece cannot be handled, CLeaveToOneParser makes readPieces return false before
 * any collected edge is placed.
 */
#include "xml/graphml_reader_impl.h"

#include <algorithm>
#include <exception>

namespace graphml_read {

void CGraphmlReader::suspend() {
  // Cleared before the test below, so a document whose wanted graph has not matched is not asked
  // again by this flag and is simply parsed on.
  suspendAtEdge_ = false;
  if (!wanted_.empty() && !matched_) return;
  // The byte index is that of the event being handled, the "<" of the edge's tag. readPieces
  // depends on this, as it takes the tag's name from the very start of the remaining text.
  edgesStart_ = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_));
  XML_StopParser(parser_, XML_TRUE);
  suspended_ = true;
}

// The first two elements are the root and graph tags put before the piece; they are only pushed,
// since the main parser has handled them. After that the graph may directly hold nothing but
// edges: a node among them, for one, sends the document back to the one parser.
bool CGraphmlReader::startInPiece(std::string_view fullName) {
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

void CGraphmlReader::keepInPiece(const CNodeRef& source, const CNodeRef& target) {
  CPiece& piece = *piece_;
  const std::optional<float> weight = weightOf(edge_);
  if (!weight) throw CLeaveToOneParser();
  // An edge without a graph and one with an empty graph id both give an empty id here; the held
  // flag, compared in sameGraph, keeps them apart.
  const std::string_view id = edge_.graph.held() ? std::string_view(edge_.graph.text) : std::string_view();
  const bool undirected = undirectedOf(edge_);
  // The graph of the previous edge is tried first, which spares the search when edges of one graph
  // follow each other. The emptiness test must come first, as there is no last graph to index yet.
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
  // Attributes are kept in a list beside the edges, and the edge holds a position in it, with -1
  // for none.
  std::int32_t attributes = -1;
  if (!edge_.attributes.empty()) {
    attributes = static_cast<std::int32_t>(piece.attributes.size());
    piece.attributes.push_back(std::move(edge_.attributes));
  }
  piece.edges.push_back(
      {source.index, target.index, *weight, static_cast<std::uint32_t>(lastPieceGraph_), attributes, undirected});
}

// Whether the edge names a graph is read from edge_, so this answers only for the edge being
// handled, not for an arbitrary pair of nodes.
bool CGraphmlReader::sameGraph(const CPieceGraph& graph, const CNodeRef& source, const CNodeRef& target,
                               std::string_view id) const {
  return graph.sourceSet == source.set && graph.targetSet == target.set && graph.hasId == edge_.graph.held() &&
         sameBytes(graph.id, id);
}

// Expects the tag to start with its "<", which is skipped: "<edge source=" gives "edge".
std::string_view CGraphmlReader::tagName(std::string_view tag) noexcept {
  std::size_t end = 1;
  while (end < tag.size() && !endsName(tag[end])) ++end;
  return tag.substr(1, end - 1);
}

// Runs at least once even for no bytes, so that a final call still reaches the parser and an
// unfinished document is noticed. Only the last block of the last part is marked final.
bool CGraphmlReader::feed(std::string_view bytes, bool last) {
  do {
    const std::size_t size = std::min(bytes.size(), kReadBlock);
    const bool final = last && size == bytes.size();
    if (XML_Parse(parser_, bytes.data(), static_cast<int>(size), final) != XML_STATUS_OK) return false;
    bytes.remove_prefix(size);
  } while (!bytes.empty());
  return !failure_;
}

// An empty `closing` marks the last piece, which runs to the end of the document and so brings its
// own end tags.
bool CGraphmlReader::parsePiece(std::string_view opening, std::string_view bytes, std::string_view closing) {
  if (!feed(opening, false) || !feed(bytes, closing.empty())) return false;
  return closing.empty() || feed(closing, true);
}

bool CGraphmlReader::readPieces(CWorkerPool& pool) {
  if (rootTag_.empty() || graphTag_.empty()) return false;
  const std::string_view rest = document_.substr(edgesStart_);
  const std::string opening = "<" + std::string(tagName(rest));
  std::vector<std::size_t> cuts{0};
  for (std::size_t from = kPieceBytes; from < rest.size();) {
    // The next cut is the first edge tag at least kPieceBytes after the one before. A match that
    // goes on into a longer name is passed over. A cut that falls inside a comment or CDATA
    // section leaves the piece before it unclosed, which its parser refuses, so the one parser
    // takes over.
    std::size_t at = rest.find(opening, from);
    while (at != std::string_view::npos &&
           (at + opening.size() >= rest.size() || !endsName(rest[at + opening.size()]))) {
      at = rest.find(opening, at + 1);
    }
    if (at == std::string_view::npos) break;
    cuts.push_back(at);
    from = at + kPieceBytes;
  }
  const std::string tags = std::string(rootTag_) + std::string(graphTag_);
  const std::string closing = "</" + std::string(tagName(graphTag_)) + "></" + std::string(tagName(rootTag_)) + ">";
  // Sized before the run, so each worker fills its own element and the vector never moves under
  // them.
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

void CGraphmlReader::takePieces(std::vector<CPiece>& pieces, CWorkerPool& pool) {
  // Graphs are made in the order the file first names them, each with the
  // direction of its first edge.
  std::vector<std::vector<CReadGraph*>> graphsOf(pieces.size());
  // graphsOf leads from a piece and its own graph number to the graph of the network, while this
  // list holds each graph once. Without the search for duplicates, a graph named in two pieces
  // would be given all its edges twice.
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
    // One directed edge anywhere makes the whole graph directed, even where its first edge was
    // undirected. The flags of all pieces are gathered first so that this is settled before an
    // edge is placed.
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
    // No more ranges than rows, so none is empty.
    const std::size_t ranges = std::min<std::size_t>(pool.threadCount(), rowCount);
    std::vector<CPairSums> sums(ranges);
    std::vector<std::int64_t> combined(ranges, 0);
    pool.run(ranges, [&](std::size_t r) {
      // Neighbouring ranges share their bound, so each row belongs to exactly one: 10 rows in 4
      // ranges are cut at 0, 2, 5, 7 and 10. No two threads therefore join edges into the same
      // row.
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
    // Each range counted and summed in a slot of its own, so the shared totals are touched only
    // here, after the run has ended.
    for (const std::int64_t count : combined) report_.combinedEdges += count;
    for (CPairSums& part : sums) read->sums.merge(part);
  }
}

}  // namespace graphml_read
