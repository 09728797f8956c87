#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "formats/dl_format.h"
#include "model/graph.h"

class CTokenizer;

// One pass over a DL file, for CGraphParserDL: the extended header, the
// header keywords, then the data section, into a header and a list of graphs
// that the parser owns. The tokenizer, header, graphs and default descriptor
// must outlive the reader; the tokenizer, a fresh one, is set to the DL
// delimiters and the table rules without conversion.
class CDlReader {
public:
  CDlReader(CTokenizer& tokenizer, DlHeader& header, std::vector<CGraph>& graphs,
            const CGraphDescriptor& defaultDescriptor);
  CDlReader(const CDlReader&) = delete;
  CDlReader& operator=(const CDlReader&) = delete;

  // Up to and including "dl"; false when the file ended first. Either way the
  // node-set types the file did not name come from the default descriptor.
  bool readExtendedHeader();
  // Up to and including "data:"; false when the file ended first.
  bool readKeywords();
  // The cells of every matrix, appended to the graphs.
  void readData();

  // Most memory that setting up the graphs of a header, or filling the cells
  // of one block statement, may take; beyond it the file is refused before
  // anything is allocated. 256 MiB: about 8 million rows over all matrices,
  // or 16 million cells in one statement. A header of a few bytes must not
  // make the program claim gigabytes, which a small machine answers by
  // ending the process rather than by failing the allocation.
  // The fuzz build lowers it (TABULINK_DL_MEMORY_BUDGET): under its
  // sanitizers, filling 256 MiB of cells takes longer than it gives one input.
#ifdef TABULINK_DL_MEMORY_BUDGET
  static constexpr std::int64_t kMemoryBudget = TABULINK_DL_MEMORY_BUDGET;
#else
  static constexpr std::int64_t kMemoryBudget = std::int64_t{1} << 28;
#endif
  // What the graphs of a whole file, and the cells its statements set, may
  // take beyond that budget, per byte of the file read so far. A matrix or a
  // list costs at most a few bytes per byte of text; a block or diagonal
  // statement of ten bytes can set millions of cells, and a short matrix
  // per graph sets up a graph for a few bytes.
  static constexpr std::int64_t kBytesPerFileByte = 64;

  // The integer a token starts with: optional sign, then decimal digits up to
  // the first other character; 0 without digits ("5.7" gives 5, "x" gives 0).
  // Beyond 32 bits it stays at the nearest limit.
  static std::int32_t integerOf(std::string_view token) noexcept;

  // Whether `token` is one of `keywords`, letter case aside.
  template <std::size_t N>
  static bool isOneOf(std::string_view token, const std::array<std::string_view, N>& keywords) noexcept {
    for (const std::string_view keyword : keywords) {
      if (equalsNoCase(token, keyword)) return true;
    }
    return false;
  }

private:
  // Rows or columns of a block statement: a range first..last or a list.
  struct CBlockSpan {
    bool isRange = false;
    std::int64_t first = 0;
    std::int64_t last = -1;
    std::vector<std::int64_t> list;

    std::int64_t size() const noexcept;
    // How many entries, from the first, lie within 1..limit.
    std::int64_t leadingWithin(std::int64_t limit) const noexcept;
    template <typename F>
    void forEach(F&& f) const {
      if (isRange) {
        for (std::int64_t n = first; n <= last; ++n) f(n);
      } else {
        for (const std::int64_t n : list) f(n);
      }
    }
  };

  std::optional<std::string_view> next();
  // The next token; at the end of the file a data statement is cut off.
  std::string_view required();
  std::string readLabel();
  std::string_view readLabelView();
  void readLabels(std::int32_t count, std::vector<std::string>& into);
  void readLabelsTwice(std::int32_t count, std::vector<std::string>& first, std::vector<std::string>& second);
  float readValue();

  bool readFormat();
  bool readDiagonal();
  bool readRowKeyword();
  bool readColumnKeyword();
  bool readMatrixKeyword();

  void checkDimensions() const;
  // Counts `bytes` more held for `graph`; refuses the file once the count
  // passes what its size allows.
  void hold(std::int64_t bytes, const CGraph& graph);
  CGraph& setUpGraph(std::int32_t matrix);
  // "Parse error: edge (r,c) of graph ... is out of range." for a cell outside the graph.
  void checkCell(const CGraph& graph, std::int64_t row, std::int64_t column) const;
  void setCell(CGraph& graph, std::int64_t row, std::int64_t column, float value);

  void readFullMatrix();
  void readHalfMatrix(bool lower);
  void readBlockMatrix();
  void readBlockStatement(CGraph& graph);
  void readDiagonalStatement(CGraph& graph);
  void readBlockRows(CBlockSpan& rows);
  void readBlockColumns(CBlockSpan& columns);
  void readNodeLists(bool oneMode);
  void readEdgeLists(bool oneMode);

  CTokenizer& tokenizer_;
  DlHeader& header_;
  std::vector<CGraph>& graphs_;
  const CGraphDescriptor& defaultDescriptor_;
  std::int64_t held_ = 0;  // what hold() has counted
};
