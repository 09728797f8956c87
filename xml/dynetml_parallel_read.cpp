// The parallel read of a DyNetML file: the file is cut at element starts,
// the pieces split into their tags on the worker pool's threads, the tags
// handed to the reader in file order on the calling thread (all but the
// edges, which are only noted there), and then the edges of each graph looked
// up and placed on the threads again. Whatever this read cannot do as the
// plain parse would, it leaves to the plain parse.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <optional>

#include "base/nsp_exception.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/whole_file.h"
#include "base/worker_pool.h"
#include "xml/dynetml_sax_reader.h"

namespace {

// Files below this are read by the plain parse: threads would not pay.
constexpr std::size_t kParallelFileBytes = std::size_t{4} << 20;
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
constexpr std::size_t kEdgesPerRange = 16384;
constexpr std::size_t kLookAhead = 8;

// Raised inside the parallel read when the plain parse must read the file.
struct CLeaveToPlainParse {};

// A text of a piece's arena, by offsets: the arena grows while it is filled.
struct CArenaText {
  std::uint32_t begin = 0;
  std::uint32_t size = 0;
};

struct CEdgeTexts {
  CArenaText source;
  CArenaText target;
  CArenaText value;
  bool hasValue = false;
};

// One piece of the file, split into its tags. Empty edges in a row make
// one event: the reader sees each as it sees the first.
struct CPiece {
  enum class Kind : std::uint8_t { kStart, kEmptyStart, kEnd, kEdge, kEmptyEdges, kStop };
  struct CEvent {
    Kind kind;
    std::uint32_t index;      // into elements, endNames or edges
    std::uint32_t count = 1;  // of kEmptyEdges
  };
  std::vector<CEvent> events;
  std::vector<CSaxElement> elements;
  std::vector<std::string> endNames;
  std::vector<CEdgeTexts> edges;
  std::string arena;    // the edges' texts
  bool failed = false;  // a tag that does not split: the plain parse says why

  std::string_view text(const CArenaText& at) const noexcept {
    return std::string_view(arena).substr(at.begin, at.size);
  }
  CArenaText keep(std::string_view text) {
    const CArenaText at{static_cast<std::uint32_t>(arena.size()), static_cast<std::uint32_t>(text.size())};
    arena.append(text);
    return at;
  }
};

// Drops the CR of each CR LF pair of [begin, begin + size), in place, as a
// text-mode read does; answers the new size. A piece ends before a "<", so no
// pair is cut in two.
std::size_t dropCrBeforeLf(char* begin, std::size_t size) {
  char* const end = begin + size;
  char* read = static_cast<char*>(std::memchr(begin, '\r', size));
  if (read == nullptr) return size;
  char* write = read;
  while (read < end) {
    // read is at a CR: it goes when a line feed follows, and stays otherwise.
    if (read + 1 < end && read[1] == '\n') {
      ++read;
    } else {
      *write++ = *read++;
    }
    char* cr = static_cast<char*>(std::memchr(read, '\r', static_cast<std::size_t>(end - read)));
    char* stop = cr != nullptr ? cr : end;
    std::memmove(write, read, static_cast<std::size_t>(stop - read));
    write += stop - read;
    read = stop;
  }
  return static_cast<std::size_t>(write - begin);
}

void splitPiece(std::string_view text, CPiece& piece) {
  CSaxElement element;
  std::string scratch;
  piece.arena.reserve(text.size() / 3);
  // Room for every tag at once: grown step by step, these would be filled
  // twice over, in memory the system hands out afresh.
  const auto tags = static_cast<std::size_t>(std::count(text.begin(), text.end(), '<'));
  piece.events.reserve(tags);
  piece.edges.reserve(tags);
  // One look over the piece for bytes outside UTF-8 spares each tag its own.
  const bool mayHoldStrayBytes = !isValidUtf8(text);
  for (std::size_t position = 0;;) {
    const std::size_t open = text.find('<', position);
    if (open == std::string_view::npos) return;
    const std::size_t close = text.find('>', open + 1);
    const std::size_t tagEnd = close == std::string_view::npos ? text.size() : close;
    const std::string_view tag = text.substr(open + 1, tagEnd - open - 1);
    position = close == std::string_view::npos ? text.size() : close + 1;
    if (tag.empty()) {
      piece.events.push_back({CPiece::Kind::kStop, 0});
      return;
    }
    if (tag.front() == '!' || tag.front() == '?') continue;
    if (tag.front() == '/') {
      piece.events.push_back({CPiece::Kind::kEnd, static_cast<std::uint32_t>(piece.endNames.size())});
      piece.endNames.emplace_back(CSaxParser::decodeText(tag.substr(1), scratch));
      continue;
    }
    element.clear();
    try {
      CSaxParser::parseTag(tag, element, mayHoldStrayBytes);
    } catch (const nsp_exception&) {
      piece.failed = true;
      return;
    }
    const bool empty = tag.back() == '/';
    if (element.name == "edge") {
      CEdgeTexts edge;
      if (const std::string* source = element.attributes.find("source")) edge.source = piece.keep(*source);
      if (const std::string* target = element.attributes.find("target")) edge.target = piece.keep(*target);
      if (const std::string* value = element.attributes.find("value")) {
        edge.value = piece.keep(*value);
        edge.hasValue = true;
      }
      if (empty && !piece.events.empty() && piece.events.back().kind == CPiece::Kind::kEmptyEdges) {
        ++piece.events.back().count;
      } else {
        piece.events.push_back(
            {empty ? CPiece::Kind::kEmptyEdges : CPiece::Kind::kEdge, static_cast<std::uint32_t>(piece.edges.size())});
      }
      piece.edges.push_back(edge);
    } else {
      piece.events.push_back({empty ? CPiece::Kind::kEmptyStart : CPiece::Kind::kStart,
                              static_cast<std::uint32_t>(piece.elements.size())});
      piece.elements.push_back(element);
    }
  }
}

// The edges of one graph, in file order, as the pieces hold them: runs
// of a piece's edges, each starting at edge `first` of the graph.
struct CEdgeRun {
  std::size_t first;
  std::uint32_t piece;
  std::uint32_t index;
  std::uint32_t count;
};
template <typename G>
struct CGraphEdges {
  G* graph;
  CNodeSet* rows;
  CNodeSet* columns;
  std::vector<CEdgeRun> runs;
  std::size_t count = 0;
};

// An edge's row, column and value, looked up.
struct CPlacedEdge {
  std::int32_t row;
  std::int32_t column;
  float value;
};

// Looks up the nodes of `edges` into `placed` on the threads, the node sets
// no longer changing; valueOf(text) is an edge's value. False when an edge
// names no node: the plain parse names the edge and why.
template <typename G, typename ValueOf>
bool lookUpEdges(const std::vector<CPiece>& pieces, const CGraphEdges<G>& edges, std::vector<CPlacedEdge>& placed,
                 CWorkerPool& pool, const ValueOf& valueOf) {
  std::atomic<bool> failed{false};
  pool.forRanges(edges.count, kEdgesPerRange, [&](std::size_t begin, std::size_t end) {
    std::string_view lastValueText = "1";
    float lastValue = 1.0F;
    // A row's edges mostly come together: its node is looked up once.
    std::string_view lastSource;
    std::int32_t lastRow = -1;
    // Walks the edges from `begin` on, run by run.
    struct CCursor {
      typename std::vector<CEdgeRun>::const_iterator run;
      const CPiece* piece = nullptr;
      const CEdgeTexts* texts = nullptr;
    };
    const auto start = [&](std::size_t e) {
      CCursor at{std::upper_bound(edges.runs.begin(), edges.runs.end(), e,
                                  [](std::size_t i, const CEdgeRun& r) { return i < r.first; }) -
                 1};
      return at;
    };
    const auto move = [&](CCursor& at, std::size_t e) {
      if (e >= at.run->first + at.run->count) ++at.run;
      at.piece = &pieces[at.run->piece];
      at.texts = &at.piece->edges[at.run->index + (e - at.run->first)];
    };
    // Targets are looked up in any order: the index's slot for the edge
    // kLookAhead further on is fetched while this one is looked up.
    std::array<CNodeIdKey, kLookAhead> keys{};
    CCursor ahead = start(begin);
    for (std::size_t e = begin; e < std::min(end, begin + kLookAhead); ++e) {
      move(ahead, e);
      keys[e % kLookAhead] = nodeIdKey(ahead.piece->text(ahead.texts->target));
      edges.columns->prefetchNode(keys[e % kLookAhead]);
    }
    CCursor at = start(begin);
    for (std::size_t e = begin; e < end; ++e) {
      move(at, e);
      const CPiece& piece = *at.piece;
      const CEdgeTexts& texts = *at.texts;
      const std::string_view source = piece.text(texts.source);
      const std::string_view target = piece.text(texts.target);
      const CNodeIdKey key = keys[e % kLookAhead];
      if (e + kLookAhead < end) {
        move(ahead, e + kLookAhead);
        keys[e % kLookAhead] = nodeIdKey(ahead.piece->text(ahead.texts->target));
        edges.columns->prefetchNode(keys[e % kLookAhead]);
      }
      float value = 1.0F;
      if (texts.hasValue) {
        const std::string_view valueText = piece.text(texts.value);
        if (valueText != lastValueText) {
          lastValue = valueOf(valueText);
          lastValueText = valueText;
        }
        value = lastValue;
      }
      if (source != lastSource || lastRow < 0) {
        lastRow = source.empty() ? -1 : edges.rows->findNode(source);
        lastSource = source;
      }
      const std::int32_t row = lastRow;
      const std::int32_t column = target.empty() ? -1 : edges.columns->findNode(target, key);
      if (row < 0 || column < 0) {
        failed = true;  // the plain parse names the edge and why
        return;
      }
      placed[e] = {row, column, value};
    }
  });
  return !failed;
}

// Places `placed` in `graph` by placeEdge(graph, row, column, value, from,
// to), which sets the cells within rows [from, to).
template <typename G, typename PlaceEdge>
void placeEdges(G& graph, const std::vector<CPlacedEdge>& placed, CWorkerPool& pool, const PlaceEdge& placeEdge) {
  const auto place = [&](std::int32_t from, std::int32_t to) {
    // Each range of rows sees every edge in file order and places those
    // in its rows: a row's edges come in the order one thread gives them.
    for (const CPlacedEdge& edge : placed) placeEdge(graph, edge.row, edge.column, edge.value, from, to);
  };
  if (graph.blockBytes() != 0 || graph.rowCount() == 0) return place(0, graph.rowCount());
  graph.placeAllRows();
  const auto rowCount = static_cast<std::size_t>(graph.rowCount());
  const std::size_t ranges = std::min<std::size_t>(pool.threadCount(), rowCount);
  pool.run(ranges, [&](std::size_t r) {
    place(static_cast<std::int32_t>(r * rowCount / ranges), static_cast<std::int32_t>((r + 1) * rowCount / ranges));
  });
}

}  // namespace

template <typename N>
void CDynetmlSaxReaderT<N>::parseFile(const std::string& path) {
  if (pool_.threadCount() > 1 && parseInParallel(path)) return;
  CSaxParser::parseFile(path);
}

template <typename N>
void CDynetmlSaxReaderT<N>::resetState() {
  depth_ = 0;
  currentNodeSet_ = nullptr;
  currentNode_ = COwner();
  currentGraph_ = nullptr;
  rowNodeSet_ = nullptr;
  columnNodeSet_ = nullptr;
  lastSource_.clear();
  lastSourceRow_ = -1;
  lastValueText_.assign(1, '1');
  lastValue_ = 1.0F;
  currentMeasureOwner_ = COwner();
  currentMeasure_ = 0;
}

template <typename N>
template <typename Piece, typename GraphEdges>
void CDynetmlSaxReaderT<N>::takeTags(const Piece& piece, std::uint32_t index, std::vector<GraphEdges>& graphs,
                                     bool& stopped) {
  for (const CPiece::CEvent& event : piece.events) {
    switch (event.kind) {
      case CPiece::Kind::kStop: stopped = true; break;
      case CPiece::Kind::kStart:
      case CPiece::Kind::kEmptyStart: {
        const CSaxElement& element = piece.elements[event.index];
        // These change what edges already noted would find.
        if (!network_.graphs.empty() && (element.name == "MetaMatrix" || element.name == "node")) {
          throw CLeaveToPlainParse();
        }
        startElement(element);
        if (event.kind == CPiece::Kind::kEmptyStart) endElement(element.name);
        break;
      }
      case CPiece::Kind::kEnd: endElement(piece.endNames[event.index]); break;
      case CPiece::Kind::kEdge:
      case CPiece::Kind::kEmptyEdges: {
        pushOpenElement("edge");
        if (currentGraph_ == nullptr) throw CLeaveToPlainParse();
        if (graphs.empty() || graphs.back().graph != currentGraph_) {
          graphs.push_back({currentGraph_, rowNodeSet_, columnNodeSet_, {}, 0});
        }
        GraphEdges& edges = graphs.back();
        edges.runs.push_back({edges.count, index, event.index, event.count});
        edges.count += event.count;
        if (event.kind == CPiece::Kind::kEmptyEdges) endElement("edge");
        break;
      }
    }
    if (stopped) break;
  }
}

template <typename N>
bool CDynetmlSaxReaderT<N>::parseInParallel(const std::string& path) {
  // Only a fresh reader into an empty network: a plain parse after this one
  // must find both as they were.
  if (depth_ != 0 || !network_.nodeSets.empty() || !network_.graphs.empty() || !network_.properties.empty() ||
      !network_.measures.empty()) {
    return false;
  }
  CWorkerPool& pool = pool_;
  std::optional<CWholeFile> file = readWholeFile(path, kParallelFileBytes, pool);
  if (!file) return false;
  char* const bytes = file->bytes.get();
  const std::size_t size = file->size;
  const std::vector<std::size_t> cuts = CSaxParser::elementStartCuts(file->text(), kPieceBytes);

  std::vector<CPiece> pieces(cuts.size());
  std::vector<CGraphEdges<Graph>> graphs;
  const std::string id = network_.id;
  const std::string timePeriod = network_.timePeriod;
  try {
    bool stopped = false;
    pool.produceInOrder<CPiece>(
        cuts.size(),
        [&](std::size_t i) {
          const std::size_t begin = cuts[i];
          const std::size_t end = i + 1 < cuts.size() ? cuts[i + 1] : size;
          CPiece piece;
          const std::size_t length = dropCrBeforeLf(bytes + begin, end - begin);
          splitPiece(std::string_view(bytes + begin, length), piece);
          return piece;
        },
        [&](std::size_t i, CPiece& piece) {
          if (stopped) return;
          if (piece.failed) throw CLeaveToPlainParse();
          takeTags(piece, static_cast<std::uint32_t>(i), graphs, stopped);
          // The pieces' elements are done with; their edges wait.
          piece.elements = {};
          piece.endNames = {};
          piece.events = {};
          pieces[i] = std::move(piece);
        },
        // Every piece is kept to the end for its edges anyway: no window, so
        // that a piece the machine holds up keeps no thread from the next.
        cuts.size());

    // The pieces hold what their edges need of the file.
    file.reset();

    for (const CGraphEdges<Graph>& edges : graphs) {
      std::vector<CPlacedEdge> placed(edges.count);
      const auto valueOf = [](std::string_view text) { return edgeValue(text); };
      if (!lookUpEdges(pieces, edges, placed, pool, valueOf)) throw CLeaveToPlainParse();
      placeEdges(*edges.graph, placed, pool,
                 [](Graph& graph, std::int32_t row, std::int32_t column, float value, std::int32_t from,
                    std::int32_t to) { placeEdge(graph, row, column, value, from, to); });
    }
    return true;
  } catch (const CLeaveToPlainParse&) {
  } catch (const std::exception&) {
    // nsp_exception among them: the plain parse gives the message
  }
  // Back to the start, for the plain parse to read it all again.
  network_ = N();
  network_.id = id;
  network_.timePeriod = timePeriod;
  resetState();
  return false;
}

template void CDynetmlSaxReaderT<CNetwork>::parseFile(const std::string& path);
template void CDynetmlSaxReaderT<CNetwork>::resetState();
template bool CDynetmlSaxReaderT<CNetwork>::parseInParallel(const std::string& path);
