#include "xml/dynetml_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <thread>
#include <vector>

#include "base/atomic_file.h"
#include "base/file_system.h"
#include "base/nsp_exception.h"
#include "base/short_copy.h"
#include "base/text.h"
#include "base/worker_pool.h"
#include "model/graph_mirror.h"

namespace {

constexpr std::size_t kWriteBlockSize = 1 << 20;
constexpr std::int32_t kRowsAhead = 4;
// Pieces formatted on the pool's threads: large enough that handing one on
// costs nothing beside formatting it, small enough that the first is written
// soon after the threads start and that the last ones share out evenly (a
// file of a million edges makes about a hundred), and that the buffers in
// flight stay a few tens of megabytes.
constexpr std::int32_t kNodesPerPiece = 4096;
constexpr std::size_t kNodePiecesPerThread = 4;
constexpr std::int64_t kEdgesPerPiece = 8192;

// Appends what is written to a string: the stream of a piece's writer.
class CStringSink : public std::streambuf {
public:
  explicit CStringSink(std::string& text) : text_(text) {}

protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    text_.append(bytes, static_cast<std::size_t>(count));
    return count;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) text_.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }

private:
  std::string& text_;
};

// The "edge" lines of some rows of a graph as they are built: `used` bytes of
// `lines`, and the parts kept from one line to the next.
struct CEdgeLines {
  std::string rowPart;
  std::string number;
  std::vector<char> lines = std::vector<char>(1 << 16);
  std::size_t used = 0;
  float lastValue = 0;
  bool haveValue = false;
  std::exception_ptr failure;  // of a piece: raised once its lines are written
};

// The escaped ids of a node set, packed side by side. Edges name their
// column nodes in any order; a packed table of a hundred thousand ids stays
// in cache where the nodes themselves would not, and their sizes, which are
// counted before a graph is cut into pieces, in a table smaller still.
class CEscapedIds {
public:
  // Escaped on the pool's threads, range by range, for a large set.
  CEscapedIds(const CNodeSet& set, CWorkerPool& pool) {
    const auto count = static_cast<std::size_t>(set.nodeCount());
    ends_.resize(count);
    sizes_.resize(count);
    const bool shared = pool.threadCount() > 1 && count >= 2 * kIdsPerRange;
    const std::size_t ranges = shared ? std::min(kRangesPerThread * pool.threadCount(), count / kIdsPerRange) : 1;
    const auto escape = [&](std::size_t range, std::string& text) {
      for (std::size_t i = range * count / ranges; i < (range + 1) * count / ranges; ++i) {
        const std::size_t begin = text.size();
        CXmlWriter::appendEscapedXml(text, set.node(static_cast<std::int32_t>(i)).id());
        ends_[i] = text.size();
        sizes_[i] = static_cast<std::uint16_t>(std::min<std::size_t>(text.size() - begin, kLongId));
      }
    };
    if (ranges == 1) {
      escape(0, text_);
      return;
    }
    // Each range's ids end where they end in its own text; moved into one
    // text, they end that far further on.
    std::vector<std::string> texts(ranges);
    pool.run(ranges, [&](std::size_t range) { escape(range, texts[range]); });
    std::vector<std::size_t> starts(ranges + 1, 0);
    for (std::size_t range = 0; range < ranges; ++range) starts[range + 1] = starts[range] + texts[range].size();
    text_.resize(starts.back());
    pool.run(ranges, [&](std::size_t range) {
      std::memcpy(text_.data() + starts[range], texts[range].data(), texts[range].size());
      for (std::size_t i = range * count / ranges; i < (range + 1) * count / ranges; ++i) ends_[i] += starts[range];
    });
  }
  std::string_view operator[](std::int32_t index) const noexcept {
    const auto i = static_cast<std::size_t>(index);
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }
  std::size_t size(std::int32_t index) const noexcept {
    const std::uint16_t size = sizes_[static_cast<std::size_t>(index)];
    return size < kLongId ? size : (*this)[index].size();
  }

private:
  static constexpr std::size_t kLongId = 0xFFFF;  // and longer: found from the ends
  static constexpr std::size_t kIdsPerRange = 8192;
  static constexpr std::size_t kRangesPerThread = 2;

  std::string text_;
  std::vector<std::size_t> ends_;
  std::vector<std::uint16_t> sizes_;
};

// The fixed parts of an edge's line: source, target, value.
constexpr std::string_view kEdgeSource = "<edge source=\"";
constexpr std::string_view kEdgeTarget = "\" target=\"";
constexpr std::string_view kEdgeValue = "\" type=\"double\" value=\"";
constexpr std::string_view kEdgeEnd = "\"/>";

// The bytes of the value's part of an edge's line, its line end included,
// for a few dozen values seen last: most graphs hold a handful of values.
class CValueLengths {
public:
  explicit CValueLengths(std::size_t lineEndSize) : fixed_(kEdgeValue.size() + kEdgeEnd.size() + lineEndSize) {}

  std::size_t of(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    CSlot& slot = slots_[(bits * 0x9E3779B1u) >> (32 - kSlotBits)];
    if (slot.length == 0 || slot.bits != bits) {
      text_.clear();
      appendRealText(text_, static_cast<double>(value));
      slot = {bits, fixed_ + text_.size()};
    }
    return slot.length;
  }

private:
  static constexpr unsigned kSlotBits = 6;
  struct CSlot {
    std::uint32_t bits = 0;
    std::size_t length = 0;  // 0: empty
  };
  std::size_t fixed_;
  std::array<CSlot, std::size_t{1} << kSlotBits> slots_{};
  std::string text_;
};

// Buffers that pieces are formatted into, each handed back once its piece
// is written and taken again for a later one. A piece formatted into memory
// used a moment before spares the threads the kernel's fresh pages, which
// here cost more than the formatting: a buffer grows to its piece's size
// once per save, not once per piece.
template <typename T>
class CRecycledBuffers {
public:
  std::unique_ptr<T> take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) return std::make_unique<T>();
    std::unique_ptr<T> buffer = std::move(free_.back());
    free_.pop_back();
    return buffer;
  }
  void giveBack(std::unique_ptr<T> buffer) {
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(buffer));
  }

private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<T>> free_;
};

// Writes formatted pieces into a file at their offsets, on a thread of its
// own, in the order they come, while the pool's threads format the next
// ones: the page cache lets one writer of a file at a time take its lock, and
// fifteen that take turns at it write the file slower than one. Pieces are
// formatted into its buffers, at most `limit` of them at once; a thread that
// asks for one beyond that waits for a piece to be written. A buffer is
// written into again and again, so that the memory is in place after the
// first pieces. Without a thread to be had, put() writes on its caller.
class CPlacedPieceWriter {
public:
  CPlacedPieceWriter(int fd, std::size_t limit) : fd_(fd), limit_(std::max<std::size_t>(limit, 1)) {
    try {
      writer_ = std::thread([this] { writeLoop(); });
    } catch (...) {
      // Each piece is written by the thread that formatted it.
    }
  }
  ~CPlacedPieceWriter() { finish(); }
  CPlacedPieceWriter(const CPlacedPieceWriter&) = delete;
  CPlacedPieceWriter& operator=(const CPlacedPieceWriter&) = delete;

  std::unique_ptr<CEdgeLines> take() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !free_.empty() || made_ < limit_; });
    if (free_.empty()) {
      ++made_;
      return std::make_unique<CEdgeLines>();
    }
    std::unique_ptr<CEdgeLines> buffer = std::move(free_.back());
    free_.pop_back();
    return buffer;
  }
  // A buffer whose piece is not to be written.
  void giveBack(std::unique_ptr<CEdgeLines> buffer) {
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(buffer));
    changed_.notify_all();
  }
  // Writes the `used` bytes of `piece` at `offset`, now or soon.
  void put(std::unique_ptr<CEdgeLines> piece, std::uint64_t offset) {
    if (!writer_.joinable()) {
      if (!fileSystem().writeAt(fd_, piece->lines.data(), piece->used, offset)) failed_ = true;
      giveBack(std::move(piece));
      return;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({std::move(piece), offset});
    changed_.notify_all();
  }
  // Waits until every piece put is written; false when a write failed.
  bool finish() {
    if (writer_.joinable()) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        changed_.notify_all();
      }
      writer_.join();
    }
    return !failed_;
  }

private:
  struct CQueued {
    std::unique_ptr<CEdgeLines> piece;
    std::uint64_t offset;
  };

  void writeLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
      if (queue_.empty()) return;
      CQueued next = std::move(queue_.front());
      queue_.erase(queue_.begin());
      lock.unlock();
      if (!failed_ && !fileSystem().writeAt(fd_, next.piece->lines.data(), next.piece->used, next.offset))
        failed_ = true;
      lock.lock();
      free_.push_back(std::move(next.piece));
      changed_.notify_all();
    }
  }

  const int fd_;
  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a buffer came free, a piece came, or the end
  std::vector<std::unique_ptr<CEdgeLines>> free_;
  std::vector<CQueued> queue_;  // oldest first
  std::size_t made_ = 0;
  bool closing_ = false;
  std::atomic<bool> failed_{false};
  std::thread writer_;
};

// Hands what is written to `target` in blocks of a megabyte: a file stream
// given every line on its own makes a system call every few kilobytes.
// Whatever was not handed on when it goes is dropped; flush first.
class CBlockWriteBuffer : public std::streambuf {
public:
  explicit CBlockWriteBuffer(std::ostream& target) : target_(target), block_(kWriteBlockSize) {
    setp(block_.data(), block_.data() + block_.size());
  }

protected:
  int_type overflow(int_type c) override {
    handOn();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override {
    handOn();
    target_.flush();
    return target_.good() ? 0 : -1;
  }

private:
  void handOn() {
    target_.write(pbase(), pptr() - pbase());
    setp(block_.data(), block_.data() + block_.size());
  }

  std::ostream& target_;
  std::vector<char> block_;
};

// The "edge" lines of a graph's rows, and their bytes counted ahead. Which
// entries a row writes is decided in forEachEntry alone, for both.
template <typename G>
struct CEdgeRows {
  const G& graph;
  const CNodeSet& rows;
  const CNodeSet& columns;
  const CEscapedIds& columnIds;
  std::string_view lineEnd;

  static nsp_exception mismatchOf(const G& graph) {
    return nsp_exception("The graph " + graph.descriptor.fullText() + " does not match the sizes of its node sets.");
  }
  // Calls visit(column, value) for each entry of `row` written: all but the
  // second cell of a mirrored pair. Raises the mismatch at an entry outside
  // the column set, after the entries before it.
  template <typename Visit>
  void forEachEntry(std::int32_t row, Visit&& visit) const {
    for (const auto& entry : graph.row(row)) {
      if (entry.column < 0 || entry.column >= columns.nodeCount()) throw mismatchOf(graph);
      const float value = entry.edge().value;
      if (isMirrorEntry(graph, row, entry.column, value)) continue;
      visit(entry.column, value);
    }
  }

  // A row's lines are built in place and handed on together: the row's part
  // once per row, the value's text once per run of equal values (most graphs
  // hold only 1s), the column ids from a packed table.
  void appendRow(std::int32_t row, CEdgeLines& out) const {
    // Each row's entries live apart from the others': ask for a later row's
    // while this one is written.
    if (row + kRowsAhead < graph.rowCount()) __builtin_prefetch(std::to_address(graph.row(row + kRowsAhead).begin()));
    if (graph.row(row).empty()) return;
    out.rowPart.assign(kEdgeSource);
    CXmlWriter::appendEscapedXml(out.rowPart, rows.node(row).id());
    out.rowPart.append(kEdgeTarget);
    forEachEntry(row, [&](std::int32_t column, float value) {
      if (!out.haveValue || std::memcmp(&value, &out.lastValue, sizeof value) != 0) {
        out.number.assign(kEdgeValue);
        appendRealText(out.number, static_cast<double>(value));
        out.number.append(kEdgeEnd);
        out.number.append(lineEnd);
        out.lastValue = value;
        out.haveValue = true;
      }
      const std::string_view id = columnIds[column];
      const std::size_t size = out.rowPart.size() + id.size() + out.number.size();
      if (out.used + size > out.lines.size()) out.lines.resize(std::max(2 * out.lines.size(), out.used + size));
      char* at = out.lines.data() + out.used;
      at = copyShortText(at, out.rowPart);
      at = copyShortText(at, id);
      copyShortText(at, out.number);
      out.used += size;
    });
  }

  // The bytes appendRow gives rows [from, to).
  std::int64_t countBytes(std::int32_t from, std::int32_t to) const {
    CValueLengths lengths(lineEnd.size());
    std::string rowPart;
    std::int64_t bytes = 0;
    for (std::int32_t row = from; row < to; ++row) {
      if (graph.row(row).empty()) continue;
      std::size_t rowId = 0;
      if (&rows == &columns) {
        rowId = columnIds.size(row);
      } else {
        rowPart.clear();
        CXmlWriter::appendEscapedXml(rowPart, rows.node(row).id());
        rowId = rowPart.size();
      }
      const std::size_t rowBytes = kEdgeSource.size() + rowId + kEdgeTarget.size();
      forEachEntry(row, [&](std::int32_t column, float value) {
        bytes += static_cast<std::int64_t>(rowBytes + columnIds.size(column) + lengths.of(value));
      });
    }
    return bytes;
  }
};

}  // namespace

template <typename N>
void CDynetmlWriterT<N>::open(std::ostream& stream) {
  setStream(stream);
  startElement("DynamicNetwork");
}

template <typename N>
void CDynetmlWriterT<N>::requireStream() const {
  if (!hasStream()) throw nsp_exception("No output stream has been set. First call open().");
}

template <typename N>
void CDynetmlWriterT<N>::write(const N& network) {
  requireStream();
  network_ = &network;
  startElement("MetaMatrix");
  addAttributeIfNotEmpty("id", network.id);
  addAttributeIfNotEmpty("timePeriod", network.timePeriod);
  writeProperties(network.properties);
  writeMeasures(network.measures);
  writeNodes();
  writeGraphs();
  endElement();
}

template <typename N>
void CDynetmlWriterT<N>::close() {
  requireStream();
  endElement();
}

template <typename N>
void CDynetmlWriterT<N>::writeFile(const N& network, const std::string& path) {
  CAtomicFile file(path);
  CBlockWriteBuffer blocks(file.stream());
  std::ostream out(&blocks);
  if (!file.stream().good()) out.setstate(std::ios::failbit);  // open() reports it
  setCrLfLineEnds(true);
  placedFile_ = file.placedWriteDescriptor();
  try {
    open(out);
    write(network);
    close();
  } catch (const nsp_exception&) {
    placedFile_ = -1;
    throw;
  } catch (const std::exception&) {
    // Anything else (memory, for one) makes this a failed write of the file,
    // reported as such by commit().
    file.stream().setstate(std::ios::badbit);
  }
  placedFile_ = -1;
  out.flush();
  if (!out.good()) file.stream().setstate(std::ios::badbit);
  file.commit();
}

template <typename N>
void CDynetmlWriterT<N>::writeProperties(const CAttributeList& properties) {
  if (properties.empty()) return;
  startElement("properties");
  for (const CAttribute& property : properties) {
    startElement("property");
    addAttributeIfNotEmpty("category", property.category);
    addAttribute("name", property.name);
    writeValueAttributes(property.data);
    endElement();
  }
  endElement();
}

template <typename N>
void CDynetmlWriterT<N>::writeMeasures(const CMeasureList& measures) {
  if (measures.empty()) return;
  startElement("measures");
  for (const CAttributeMeasure& measure : measures) {
    startElement("measure");
    addAttribute("name", measure.name);
    writeValueAttributes(measure.value);
    for (const CGraphDescriptor& input : measure.inputs) {
      startElement("input");
      writeDescriptorAttributes(input);
      endElement();
    }
    endElement();
  }
  endElement();
}

template <typename N>
void CDynetmlWriterT<N>::writeValueAttributes(const CData& value) {
  addAttribute("type", value.type() == CData::kTypeReal ? "double" : "string");
  addAttribute("value", value.valueText(0));
}

template <typename N>
void CDynetmlWriterT<N>::writeDescriptorAttributes(const CGraphDescriptor& descriptor) {
  addAttribute("sourceType", descriptor.source.type);
  addAttributeIfNotEmpty("source", descriptor.source.name);
  addAttribute("targetType", descriptor.target.type);
  addAttributeIfNotEmpty("target", descriptor.target.name);
  addAttributeIfNotEmpty("id", descriptor.id);
}

template <typename N>
void CDynetmlWriterT<N>::writeNodes() {
  startElement("nodes");
  for (const CNodeSet& set : network_->nodeSets) {
    startElement("nodeset");
    addAttribute("type", set.typeName());
    addAttributeIfNotEmpty("name", set.key.name);
    CWorkerPool& pool = *pool_;
    const std::int32_t count = set.nodeCount();
    if (pool.threadCount() > 1 && count >= 2 * kNodesPerPiece) {
      // Formatted a batch of pieces at a time, in any order, and written in
      // order once the batch is done: no piece waits for the one before it.
      const auto pieces = static_cast<std::size_t>((count + kNodesPerPiece - 1) / kNodesPerPiece);
      const std::size_t batch = std::min<std::size_t>(pieces, kNodePiecesPerThread * pool.threadCount());
      std::vector<std::string> texts(batch);
      std::vector<std::exception_ptr> failures(batch);
      for (std::size_t first = 0; first < pieces; first += batch) {
        const std::size_t size = std::min(batch, pieces - first);
        pool.run(size, [&](std::size_t k) {
          texts[k].clear();
          failures[k] = nullptr;
          const auto begin = static_cast<std::int32_t>(first + k) * kNodesPerPiece;
          try {
            formatNodes(set, begin, std::min(count, begin + kNodesPerPiece), texts[k]);
          } catch (...) {
            failures[k] = std::current_exception();
          }
        });
        for (std::size_t k = 0; k < size; ++k) {
          if (failures[k]) std::rethrow_exception(failures[k]);
          writeChildlessElements(texts[k]);
        }
      }
    } else {
      for (const CNode& node : set.nodes()) writeNode(node);
    }
    endElement();
  }
  endElement();
}

template <typename N>
void CDynetmlWriterT<N>::writeNode(const CNode& node) {
  startElement("node");
  addAttribute("id", node.id());
  addAttributeIfNotEmpty("title", node.title());
  writeProperties(node.properties());
  writeMeasures(node.measures());
  endElement();
}

template <typename N>
void CDynetmlWriterT<N>::formatNodes(const CNodeSet& set, std::int32_t begin, std::int32_t end,
                                     std::string& text) const {
  CStringSink sink(text);
  std::ostream out(&sink);
  CDynetmlWriterT piece;
  piece.setCrLfLineEnds(lineEnd() == "\r\n");
  piece.setPieceStream(out);
  for (std::int32_t i = begin; i < end; ++i) piece.writeNode(set.node(i));
}

template <typename N>
void CDynetmlWriterT<N>::writeGraphs() {
  startElement("networks");
  for (const Graph& graph : network_->graphs) {
    startElement("graph");
    writeDescriptorAttributes(graph.descriptor);
    if (graph.descriptor.isOneMode()) addAttribute("isDirected", graph.undirected() ? "false" : "true");
    writeProperties(graph.properties);
    writeMeasures(graph.measures);
    writeEdges(graph);
    endElement();
  }
  endElement();
}

template <typename N>
void CDynetmlWriterT<N>::writeEdges(const Graph& graph) {
  const CNodeSet* rows = network_->findNodeSet(graph.descriptor.source);
  const CNodeSet* columns = network_->findNodeSet(graph.descriptor.target);
  // The network keeps every graph as large as its node sets; a graph that is
  // not would send the writer past the end of a set.
  if (rows == nullptr || columns == nullptr || graph.rowCount() > rows->nodeCount()) {
    throw CEdgeRows<Graph>::mismatchOf(graph);
  }
  const CEscapedIds columnIds(*columns, *pool_);
  const CEdgeRows<Graph> edgeRows{graph, *rows, *columns, columnIds, lineEnd()};
  CWorkerPool& pool = *pool_;
  if (pool.threadCount() > 1) {
    // Counting the rows' entries also settles every row, so that the
    // pieces only read the graph.
    const std::vector<std::int32_t> cuts = graph.rowCuts(kEdgesPerPiece);
    if (cuts.size() > 2 && placedFile_ >= 0) return writeEdgesInPlace(edgeRows, cuts, pool);
    if (cuts.size() > 2) return writeEdgesInOrder(edgeRows, cuts, pool);
  }
  CEdgeLines lines;
  for (std::int32_t row = 0; row < graph.rowCount(); ++row) {
    lines.used = 0;
    try {
      edgeRows.appendRow(row, lines);
    } catch (const nsp_exception&) {
      writeChildlessElements(std::string_view(lines.lines.data(), lines.used));
      throw;
    }
    if (lines.used > 0) writeChildlessElements(std::string_view(lines.lines.data(), lines.used));
  }
}

// Into the file at their places: each piece's size is counted first, so that
// a thread writes its piece once it is formatted, whatever the pieces before
// it still take. A thread held up by the machine then holds up no one.
template <typename N>
template <typename EdgeRows>
void CDynetmlWriterT<N>::writeEdgesInPlace(const EdgeRows& edgeRows, const std::vector<std::int32_t>& cuts,
                                           CWorkerPool& pool) {
  const std::size_t pieces = cuts.size() - 1;
  std::vector<std::int64_t> offsets(pieces + 1);
  pool.run(pieces, [&](std::size_t i) { offsets[i + 1] = edgeRows.countBytes(cuts[i], cuts[i + 1]); });
  for (std::size_t i = 0; i < pieces; ++i) offsets[i + 1] += offsets[i];
  if (offsets.back() == 0) return;
  writeChildlessElements({});
  std::ostream& out = stream();
  out.flush();
  IFileSystem& files = fileSystem();
  const std::optional<std::uint64_t> start = files.position(placedFile_);
  if (!start || !out.good()) {
    out.setstate(std::ios::badbit);
    return;
  }
  // One thread writes the pieces at their places while the others format:
  // threads that each wrote would queue on the file's lock.
  CPlacedPieceWriter writer(placedFile_, 2 * std::size_t{pool.threadCount()});
  std::atomic<bool> failed{false};
  pool.run(pieces, [&](std::size_t i) {
    std::unique_ptr<CEdgeLines> piece = writer.take();
    piece->used = 0;
    piece->haveValue = false;
    try {
      for (std::int32_t row = cuts[i]; row < cuts[i + 1]; ++row) edgeRows.appendRow(row, *piece);
    } catch (...) {
      writer.giveBack(std::move(piece));
      throw;
    }
    if (static_cast<std::int64_t>(piece->used) != offsets[i + 1] - offsets[i]) {
      failed = true;
      writer.giveBack(std::move(piece));
      return;
    }
    writer.put(std::move(piece), *start + static_cast<std::uint64_t>(offsets[i]));
  });
  if (!writer.finish() || failed || !files.seek(placedFile_, *start + static_cast<std::uint64_t>(offsets.back()))) {
    out.setstate(std::ios::badbit);
  }
}

template <typename N>
template <typename EdgeRows>
void CDynetmlWriterT<N>::writeEdgesInOrder(const EdgeRows& edgeRows, const std::vector<std::int32_t>& cuts,
                                           CWorkerPool& pool) {
  CRecycledBuffers<CEdgeLines> buffers;
  pool.produceInOrder<std::unique_ptr<CEdgeLines>>(
      cuts.size() - 1,
      [&](std::size_t i) {
        std::unique_ptr<CEdgeLines> piece = buffers.take();
        piece->used = 0;
        piece->haveValue = false;
        piece->failure = nullptr;
        try {
          for (std::int32_t row = cuts[i]; row < cuts[i + 1]; ++row) edgeRows.appendRow(row, *piece);
        } catch (...) {
          piece->failure = std::current_exception();
        }
        return piece;
      },
      [&](std::size_t, std::unique_ptr<CEdgeLines>& piece) {
        if (piece->used > 0 || piece->failure) {
          writeChildlessElements(std::string_view(piece->lines.data(), piece->used));
        }
        if (piece->failure) std::rethrow_exception(piece->failure);
        buffers.giveBack(std::move(piece));
      });
}

template class CDynetmlWriterT<CNetwork>;
