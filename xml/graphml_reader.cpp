/*
 * Turns a GraphML document into a network by driving expat, and separately judges from a
 * document's first bytes whether it is GraphML at all. Text in memory goes through parseDocument,
 * which may stop at the first edge to have the edges read in pieces; a file that could not be had
 * whole is streamed through parse. Expat calls static handlers that recover the reader from the
 * user data, and a failure inside one is stored in failure_ until check raises it outside expat.
 * After finish has placed the edges held back, the extras are applied, the network is moved out,
 * and report is taken last.
 */
#include "xml/graphml_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "base/file_input_stream.h"
#include "base/nsp_exception.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/whole_file.h"
#include "base/worker_pool.h"
#include "xml/graphml_extras.h"
#include "xml/graphml_format.h"
#include "xml/graphml_reader_impl.h"

namespace graphml_read {

// A document of 2.5 GiB goes in as calls of 1 GiB, 1 GiB and 0.5 GiB, the last one flagged final;
// an empty document still makes one final call, so that expat reports the missing root. The bytes
// must stay in place throughout, since document_ only views them.
void CGraphmlReader::parseDocument(std::string_view document) {
  CWorkerPool& pool = pool_;
  // Settled before the first byte is parsed; the XML declaration or a document type can still turn
  // it off, as both come before any edge.
  suspendAtEdge_ = pool.threadCount() > 1 && document.size() >= kParallelBytes;
  document_ = document;
  for (std::size_t at = 0;;) {
    const std::size_t size = std::min(kLargestCall, document.size() - at);
    const bool last = at + size == document.size();
    XML_Status status = XML_Parse(parser_, document.data() + at, static_cast<int>(size), last);
    at += size;
    check(status);
    if (status == XML_STATUS_SUSPENDED) {
      // True means the pieces' edges are in the network, so neither the rest of the text nor
      // finish() is run here. False leaves this parser where it stopped, to go on alone.
      if (readPieces(pool)) return;
      // The first edge, when its tag ended too, waited for the pieces.
      suspended_ = false;
      // For a self-closing <edge .../> expat still delivers the end call after the start handler
      // asked it to stop, so that edge is complete but unplaced. It has to be placed before
      // resuming, or it would be lost.
      if (edgeWaits_) {
        edgeWaits_ = false;
        placeWholeEdge();
      }
      // Resuming works through what is left of the same call's bytes, with the same final flag;
      // the next call to XML_Parse may only follow once that is done.
      status = XML_ResumeParser(parser_);
      check(status);
    }
    if (last) break;
  }
  finish();
}

// To be called once, after the parse: the names of the graphs left out are moved out of leftOut_.
// It reads only the tallies in readGraphs_, never the graph pointers, so it may follow the move of
// the network.
CGraphmlReadReport CGraphmlReader::report() {
  report_.matched = matched_;
  // The pairs sort by ordinal first, which gives the names in file order whatever order they were
  // noted in.
  std::sort(leftOut_.begin(), leftOut_.end());
  for (auto& [ordinal, name] : leftOut_) report_.graphsLeftOut.push_back(std::move(name));
  for (const CReadGraph& read : readGraphs_) {
    // Counted only now because a graph's direction is open until its last edge: five undirected
    // edges and one directed add 5, five undirected alone add 0.
    if (read.anyDirected) report_.bothWaysEdges += read.undirectedPairs;
  }
  return report_;
}

// Leaves out the handlers for the declaration, document type and unknown encodings, which only the
// whole document's constructor sets. With the namespace parser, element names arrive as the
// namespace, a blank and the local name.
void CGraphmlReader::create(const char* encoding) {
  parser_ = XML_ParserCreateNS(encoding, kNamespaceSeparator);
  if (parser_ == nullptr) throw nsp_exception("Not enough memory for the GraphML reader");
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &CGraphmlReader::onStart, &CGraphmlReader::onEnd);
  XML_SetCharacterDataHandler(parser_, &CGraphmlReader::onText);
  // Without these, an entity that expat does not expand would read as no
  // text at all.
  XML_SetSkippedEntityHandler(parser_, &CGraphmlReader::onSkippedEntity);
  XML_SetExternalEntityRefHandler(parser_, &CGraphmlReader::onExternalEntity);
}

void CGraphmlReader::check(XML_Status status) {
  // Comes before the status: a handler that stops the parse makes expat report a mere abort, while
  // failure_ holds the real reason. A suspended status passes through as no error.
  if (failure_) throw *failure_;
  if (status == XML_STATUS_ERROR) throw invalid(std::string(XML_ErrorString(XML_GetErrorCode(parser_))));
}

nsp_exception CGraphmlReader::invalidAt(std::uint64_t line, const std::string& reason) {
  return nsp_exception("Invalid GraphML at line " + intToText(static_cast<std::int64_t>(line)) + ": " + reason);
}

void XMLCALL CGraphmlReader::onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
  guarded(self, [&](CGraphmlReader& reader) { reader.start(name, attributes); });
}

void XMLCALL CGraphmlReader::onEnd(void* self, const XML_Char*) {
  guarded(self, [&](CGraphmlReader& reader) { reader.end(); });
}

// Expat may hand over one run of text in several calls, so both targets append. A yEd label can go
// to both: text_ while data is collected, and nodeLabel_ while the label is the innermost element.
void XMLCALL CGraphmlReader::onText(void* self, const XML_Char* text, int length) {
  auto& reader = *static_cast<CGraphmlReader*>(self);
  if (reader.collecting_) reader.text_.append(text, static_cast<std::size_t>(length));
  if (!reader.stack_.empty() && reader.stack_.back() == Element::kLabel) {
    reader.nodeLabel_.append(text, static_cast<std::size_t>(length));
  }
}

void XMLCALL CGraphmlReader::onSkippedEntity(void* self, const XML_Char* name, int parameter) {
  if (parameter != 0) return;  // a parameter entity of the document type changes no text
  guarded(self, [&](CGraphmlReader& reader) {
    throw reader.invalid("the entity &" + std::string(name) +
                         "; is not declared in the document, and Tabulink reads no definitions from outside it");
  });
}

int XMLCALL CGraphmlReader::onExternalEntity(XML_Parser parser, const XML_Char*, const XML_Char*,
                                             const XML_Char* systemId, const XML_Char*) {
  // Expat passes this handler the parser, not the user data, so the reader is fetched from it.
  auto& reader = *static_cast<CGraphmlReader*>(XML_GetUserData(parser));
  if (!reader.failure_) {
    reader.failure_ =
        reader.invalid("an entity stands for the file " + std::string(systemId == nullptr ? "" : systemId) +
                       " outside the document, which Tabulink does not read");
  }
  // XML_STATUS_ERROR is 0, which expat takes as a failed entity and ends the parse; check then
  // throws the message stored above.
  return XML_STATUS_ERROR;
}

int XMLCALL CGraphmlReader::onUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  const std::string_view encoding = name;
  if (!equalsNoCase(encoding, "windows-1252") && !equalsNoCase(encoding, "cp1252") &&
      !equalsNoCase(encoding, "x-cp1252")) {
    return XML_STATUS_ERROR;
  }
  for (int byte = 0; byte < 256; ++byte) {
    // A map entry that is not negative is the code point of a one-byte character. With no
    // multi-byte lead bytes in the map, convert may stay null.
    info->map[byte] = static_cast<int>(windows1252CodePoint(static_cast<unsigned char>(byte)));
  }
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

void XMLCALL CGraphmlReader::onDeclaration(void* self, const XML_Char*, const XML_Char* encoding, int) {
  auto& reader = *static_cast<CGraphmlReader*>(self);
  // A declaration without an encoding leaves the pieces allowed; one naming, say, ISO-8859-1 does
  // not, because the pieces' parsers are created for UTF-8.
  if (encoding != nullptr && !equalsNoCase(encoding, "UTF-8")) reader.suspendAtEdge_ = false;
}

void XMLCALL CGraphmlReader::onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<CGraphmlReader*>(self)->suspendAtEdge_ = false;
}

// Runs once the input has ended, when all nodes are known: edges in pending_ named an end not yet
// declared when they were read. Errors use the line kept in the record, as the parser itself now
// stands at the end.
void CGraphmlReader::finish() {
  if (graphsSeen_ == 0) throw nsp_exception("Invalid GraphML: the document holds no graph element.");
  for (CEdgeRecord& record : pending_) {
    const CNodeRef* source = nodeOf(record.source);
    if (source == nullptr) {
      throw invalidAt(record.line, "the edge's source " + record.source + " is no node of the graph");
    }
    const CNodeRef* target = nodeOf(record.target);
    if (target == nullptr) {
      throw invalidAt(record.line, "the edge's target " + record.target + " is no node of the graph");
    }
    addEdge(record, *source, *target);
  }
}

}  // namespace graphml_read

using graphml_read::CGraphmlReader;

CGraphmlReadReport readGraphmlFile(const std::string& path, CNetwork& network, const CGraphmlReadOptions& options) {
  CGraphmlReader reader(options);
  // A file read whole goes to expat in one call, where blocks would have it
  // scan a long token again with every block.
  if (const std::optional<CWholeFile> file = readWholeFile(path, 0, reader.pool())) {
    reader.parseDocument(file->text());
    applyGraphmlExtras(reader.network());
    // The caller's network is touched only here, after everything that can refuse the document,
    // which keeps it as it was on failure.
    network = std::move(reader.network());
    return reader.report();
  }
  CFileInputStream in(path);
  checkStreamState(in);
  reader.parse([&](char* buffer, std::size_t size) {
    in.read(buffer, static_cast<std::streamsize>(size));
    // A read the disk fails (a folder's too) is no end of the document.
    if (in.bad()) throw nsp_exception(std::string(kCouldNotOpenText));
    // A short read at the end of the file still returns its bytes; the next call then returns 0,
    // which parse takes as the end.
    return static_cast<std::size_t>(in.gcount());
  });
  applyGraphmlExtras(reader.network());
  network = std::move(reader.network());
  return reader.report();
}

CGraphmlReadReport readGraphmlText(std::string_view text, CNetwork& network, const CGraphmlReadOptions& options) {
  CGraphmlReader reader(options);
  reader.parseDocument(text);
  applyGraphmlExtras(reader.network());
  network = std::move(reader.network());
  return reader.report();
}

bool readGraphmlFile(const std::string& path, CNetwork& network, std::string_view graphId) {
  CGraphmlReadOptions options;
  options.graphId = graphId;
  return readGraphmlFile(path, network, options).matched;
}

bool readGraphmlText(std::string_view text, CNetwork& network, std::string_view graphId) {
  CGraphmlReadOptions options;
  options.graphId = graphId;
  return readGraphmlText(text, network, options).matched;
}

std::string graphmlReportText(const CGraphmlReadReport& report, std::string_view policy) {
  std::string text;
  if (report.combinedEdges > 0) {
    text += "; " + countText(report.combinedEdges, "parallel edge") + " combined (" + std::string(policy) + ")";
  }
  if (report.bothWaysEdges > 0) {
    text += "; " + countText(report.bothWaysEdges, "undirected edge") + " of directed graphs set both ways";
  }
  if (!report.graphsLeftOut.empty()) {
    std::string names;
    // For the names a and #2 this gives "a, #2": the separator goes before each name but the
    // first.
    for (const std::string& name : report.graphsLeftOut) names += (names.empty() ? "" : ", ") + name;
    text += "; graphs left out: " + names;
  }
  return text;
}

namespace {

// Whether `head` is GraphML by its first element; nothing when it ends
// before that is known.
std::optional<bool> graphmlRoot(std::string_view head) noexcept {
  // Drops everything up to and including `end`; when it is not found, head stays as it is and the
  // answer is that more text is needed.
  const auto skipPast = [&](std::string_view end) {
    const std::size_t at = head.find(end);
    if (at == std::string_view::npos) return false;
    head.remove_prefix(at + end.size());
    return true;
  };
  for (;;) {
    const std::size_t start = head.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return std::nullopt;
    if (head[start] != '<') return false;
    head.remove_prefix(start);
    // Four characters tell "<!--" from "<!DOCTYPE"; with fewer, a comment cut short would be taken
    // for a document type.
    if (head.size() < 4) return std::nullopt;
    if (head.starts_with("<?")) {
      if (!skipPast("?>")) return std::nullopt;
    } else if (head.starts_with("<!--")) {
      if (!skipPast("-->")) return std::nullopt;
    } else if (head.starts_with("<!")) {
      // A document type, with its internal subset in brackets.
      const std::size_t subset = head.find('[');
      const std::size_t close = head.find('>');
      if (close == std::string_view::npos) return std::nullopt;
      // A bracket counts as the subset's only before the first '>'. In <!DOCTYPE graphml [<!ENTITY
      // a "b">]> the first '>' ends the entity, so the scan goes past "]" before it looks for the
      // closing one.
      if (subset != std::string_view::npos && subset < close && !skipPast("]")) return std::nullopt;
      if (!skipPast(">")) return std::nullopt;
    } else {
      std::size_t end = 1;
      while (end < head.size() && std::string_view(" \t\r\n/>").find(head[end]) == std::string_view::npos) ++end;
      // A name that runs to the end of the text may be cut short, so even "<graphml" is undecided
      // until a character ends it.
      if (end == head.size()) return std::nullopt;
      std::string_view name = head.substr(1, end - 1);
      // "g:graphml" becomes "graphml"; the prefix is not checked against any namespace.
      if (const std::size_t colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
      return name == "graphml";
    }
  }
}

// The characters of UTF-16 `bytes` (after its mark), those past ASCII as a
// byte no name holds: enough to know the first element by.
std::string asciiOfUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  // Stops before an odd last byte, half a character where the start was cut.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto high = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
    const auto low = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
    out.push_back(high == 0 && low < 0x80 ? static_cast<char>(low) : '\x80');
  }
  return out;
}

std::optional<bool> graphmlStart(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
    return graphmlRoot(asciiOfUtf16(head.substr(2), head[0] == '\xFE'));
  }
  return graphmlRoot(head);
}

}  // namespace

bool isGraphmlText(std::string_view head) noexcept {
  try {
    // An undecided start counts as no GraphML here, whereas isGraphmlFile reads on.
    return graphmlStart(head).value_or(false);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool isGraphmlFile(const std::string& path) {
  // A root element comes early, after a prolog of any length: the start
  // read grows until it holds one, twice as long each time.
  CFileInputStream in(path);
  if (!in) return false;
  std::string head;
  for (std::size_t size = 64 * 1024;; size *= 2) {
    const std::size_t had = head.size();
    head.resize(size);
    // Only the new part is read, behind the bytes already held: 64 KiB first, then 64 KiB more to
    // make 128 KiB. The scan itself starts over from the beginning each time.
    in.read(head.data() + had, static_cast<std::streamsize>(size - had));
    head.resize(had + static_cast<std::size_t>(in.gcount()));
    const std::optional<bool> known = graphmlStart(head);
    // Asked before the stream's state, since a file shorter than the block has already failed the
    // read yet may hold its root element.
    if (known) return *known;
    if (!in) return false;
  }
}
