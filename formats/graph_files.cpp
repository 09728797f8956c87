// The graph's single-graph file operations: the choice of a format by file
// type, and the printers. Each format lives with its parser; a format joins
// with one case in load (its parser, then takeFirstGraph when it produces a
// list of graphs) and one in save (saveText with its writer, or its own
// writer when it writes more than one file).

#include <new>
#include <ostream>

#include "base/atomic_file.h"
#include "base/nsp_exception.h"
#include "base/tokenizer.h"
#include "formats/dl_parser.h"
#include "formats/graph_summary.h"
#include "formats/matrix_parser.h"
#include "formats/ucinet_parser.h"
#include "model/graph.h"

namespace {

void requireFileName(const std::string& fileName) {
  if (fileName.empty()) throw nsp_exception("No filename specified.");
}

[[noreturn]] void raiseInvalidFileType() { throw nsp_exception("Invalid file type."); }

// Runs one file operation; failures of the standard library leave it as
// nsp_exception.
template <typename Work>
void fileOperation(const std::string& fileName, Work&& work) {
  try {
    work();
  } catch (const nsp_exception&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw nsp_exception("Not enough memory for the graph file " + fileName);
  } catch (const std::exception& failure) {
    throw nsp_exception("Could not process the graph file " + fileName + ": " + failure.what());
  }
}

// Reads a matrix file into a scratch graph and moves the matrix into `graph`
// only once it is complete, so a failed read leaves `graph` as it was.
template <typename Parser, typename G>
void loadMatrix(G& graph, const std::string& fileName) {
  CTokenizer tokenizer(fileName);
  G read;
  Parser().readGraph(tokenizer, read);
  read.setUndirected(graph.undirected());
  static_cast<SparseMatrixT<typename G::Edge>&>(graph) = std::move(static_cast<SparseMatrixT<typename G::Edge>&>(read));
}

// Takes over the first graph a parser produced when the file declared any.
template <typename G>
void takeFirstGraph(G& graph, std::vector<G>& graphs, std::int64_t declared) {
  if (declared != 0 && !graphs.empty()) graph = std::move(graphs.front());
}

// Writes a text file through a temporary beside it, renamed over `fileName`
// once complete.
template <typename Write>
void saveText(const std::string& fileName, Write&& write) {
  CAtomicFile file(fileName);
  if (!file.stream().good()) {
    if (file.targetIsFolder()) file.commit();  // says so
    throw nsp_exception("Could not open file for writing: " + fileName);
  }
  write(file.stream());
  file.commit();
}

}  // namespace

template <typename E, typename V>
void CSparseGraphT<E, V>::load(const std::string& fileName, GraphFileType fileType) {
  requireFileName(fileName);
  fileOperation(fileName, [&] {
    switch (fileType) {
      case GRAPH_FILE_RAW: return loadMatrix<CGraphParserRaw<CSparseGraphT>>(*this, fileName);
      case GRAPH_FILE_CSV: return loadMatrix<CGraphParserCSV<CSparseGraphT>>(*this, fileName);
      case GRAPH_FILE_DL: {
        CGraphParserDL parser;
        parser.parseFile(fileName, CGraphDescriptor());
        return takeFirstGraph(*this, parser.graphs(), parser.header().matrixCount);
      }
      case GRAPH_FILE_UCINET: {
        CGraphParserUcinet<CSparseGraphT> parser;
        parser.parseFile(fileName, CGraphDescriptor());
        return takeFirstGraph(*this, parser.graphs, parser.header.levelCount);
      }
      default: raiseInvalidFileType();
    }
  });
}

template <typename E, typename V>
void CSparseGraphT<E, V>::save(const std::string& fileName, GraphFileType fileType) const {
  requireFileName(fileName);
  fileOperation(fileName, [&] {
    switch (fileType) {
      case GRAPH_FILE_RAW:
        return saveText(fileName, [&](std::ostream& out) { CGraphParserRaw<CSparseGraphT>().writeGraph(out, *this); });
      case GRAPH_FILE_CSV:
        return saveText(fileName, [&](std::ostream& out) { CGraphParserCSV<CSparseGraphT>().writeGraph(out, *this); });
      case GRAPH_FILE_DL: return saveText(fileName, [&](std::ostream& out) { writeDL(out, true); });
      case GRAPH_FILE_UCINET: return CGraphParserUcinet<CSparseGraphT>().writeFiles(fileName, *this);
      default: raiseInvalidFileType();
    }
  });
}

template <typename E, typename V>
void CSparseGraphT<E, V>::printRaw(std::ostream& out, bool withSummary) const {
  if (withSummary) writeGraphSummary(out, *this, this->rowCount(), this->columnCount());
  CGraphParserRaw<CSparseGraphT> parser;
  parser.setLineEnd("\n");
  parser.writeGraph(out, *this);
}

template <typename E, typename V>
void CSparseGraphT<E, V>::printCsv(std::ostream& out, bool withSummary) const {
  if (withSummary) writeGraphSummary(out, *this, this->rowCount(), this->columnCount());
  CGraphParserCSV<CSparseGraphT> parser;
  parser.setLineEnd("\n");
  parser.writeGraph(out, *this);
}

template <typename E, typename V>
void CSparseGraphT<E, V>::writeDL(std::ostream& out, bool withHeader) const {
  CGraphParserDL().writeDL(*this, out, withHeader);
}

template class CSparseGraphT<CAttributeEdge<float>, float>;
