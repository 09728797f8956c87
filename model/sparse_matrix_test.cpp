#include "model/sparse_matrix.h"

#include <limits>
#include <map>
#include <optional>
#include <random>
#include <tuple>

#include "base/test_support.h"
#include "base/worker_pool.h"
#include "model/attribute_edge.h"
#include "model/graph.h"

namespace {

using Edge = CAttributeEdge<float>;
using Matrix = SparseMatrixT<Edge>;

std::string rowText(const Matrix& matrix, std::int32_t row) {
  std::string out;
  for (const auto& entry : matrix.row(row))
    out += std::to_string(entry.column) + ":" + std::to_string(static_cast<int>(entry.edge().value)) + " ";
  return out;
}

}  // namespace

TEST(SparseMatrix, ResizeSetAndFind) {
  Matrix matrix;
  EXPECT_EQ(matrix.rowCount(), 0);
  EXPECT_EQ(matrix.columnCount(), 0);
  matrix.resize(3, 4);
  EXPECT_EQ(matrix.rowCount(), 3);
  EXPECT_EQ(matrix.columnCount(), 4);

  matrix.setEdge(0, 2, Edge(5));
  matrix.setEdge(0, 2, Edge(7));
  EXPECT_EQ(rowText(matrix, 0), "2:7 ");
  matrix.setEdge(1, 3, Edge(3));
  matrix.setEdge(1, 1, Edge(1));
  matrix.setEdge(1, 2, Edge(2));
  EXPECT_EQ(rowText(matrix, 1), "1:1 2:2 3:3 ");
  ASSERT_NE(matrix.findEdge(1, 2), nullptr);
  EXPECT_EQ(matrix.findEdge(1, 2)->value, 2.0f);
  EXPECT_EQ(matrix.findEdge(1, 0), nullptr);
  EXPECT_EQ(matrix.findEdge(1, 9), nullptr);
  EXPECT_EQ(matrix.edgeCount(), 4);

  matrix.addRows(2);
  EXPECT_EQ(matrix.rowCount(), 5);
  EXPECT_EQ(rowText(matrix, 1), "1:1 2:2 3:3 ");
  EXPECT_EQ(rowText(matrix, 4), "");
  matrix.addColumns(2);
  EXPECT_EQ(matrix.columnCount(), 6);

  matrix.resize(5, 6);  // the same size still removes every edge
  EXPECT_EQ(matrix.edgeCount(), 0);
  EXPECT_EQ(matrix.rowCount(), 5);
}

// Rows past the last one with an edge are kept only once an edge reaches
// them; rows kept before, a pending list among them, survive the growth.
TEST(SparseMatrix, RowsAreKeptAsEdgesReachThem) {
  Matrix matrix;
  matrix.resize(1000000, 1000);
  std::map<std::int32_t, float> row0;
  std::mt19937 random(4);
  for (int i = 0; i < 600; ++i) {
    const auto column = static_cast<std::int32_t>(random() % 1000);
    matrix.setEdge(0, column, Edge(static_cast<float>(i % 7 + 1)));
    row0[column] = static_cast<float>(i % 7 + 1);
  }
  EXPECT_EQ(rowText(matrix, 999999), "");
  EXPECT_EQ(matrix.findEdge(999999, 1), nullptr);
  for (const std::int32_t row : {3, 2, 50000, 999999}) matrix.setEdge(row, 5, Edge(2));
  CLargeArray<std::uint64_t> cells{std::uint64_t{700000} << 32 | 9, std::uint64_t{1} << 32 | 8};
  matrix.setEdges(cells, Edge(1));

  std::string expected;
  for (const auto& [column, value] : row0)
    expected += std::to_string(column) + ":" + std::to_string(static_cast<int>(value)) + " ";
  EXPECT_EQ(rowText(matrix, 0), expected);
  EXPECT_EQ(rowText(matrix, 999999), "5:2 ");
  EXPECT_EQ(rowText(matrix, 700000), "9:1 ");
  EXPECT_EQ(rowText(matrix, 1), "8:1 ");
  EXPECT_EQ(rowText(matrix, 699999), "");
  EXPECT_EQ(matrix.edgeCount(), static_cast<std::int64_t>(row0.size()) + 6);
  const Matrix copy = matrix;
  EXPECT_EQ(rowText(copy, 999999), "5:2 ");
  matrix.resize(2, 2);
  EXPECT_EQ(matrix.edgeCount(), 0);
  EXPECT_EQ(rowText(matrix, 1), "");
}

TEST(SparseMatrix, UnitEdgeReplacesAndAttributesAreCopied) {
  CGraph graph;
  graph.resize(1, 3);
  Edge weighted(5);
  weighted.mutableAttributes().emplace_back("note", CData("x"));
  graph.setEdge(0, 2, weighted);
  CGraph copy = graph;
  EXPECT_EQ(copy.findEdge(0, 2)->attributes().size(), 1u);
  graph.setUnitEdge(0, 2);
  EXPECT_EQ(graph.findEdge(0, 2)->value, 1.0f);
  EXPECT_TRUE(graph.findEdge(0, 2)->attributes().empty());
  EXPECT_EQ(copy.findEdge(0, 2)->value, 5.0f);
}

// Long rows filled out of order go through the pending list; whatever the
// order, the row reads back sorted with the last value of each column.
TEST(SparseMatrix, LongRowsInAnyOrderMatchAnOrderedMap) {
  for (const std::int32_t spread : {2000, 1000000000}) {  // dense and sparse columns
    SCOPED_TRACE(spread);
    std::mt19937 random(3);
    Matrix matrix;
    matrix.resize(1, spread);
    std::map<std::int32_t, float> expected;
    for (int i = 0; i < 5000; ++i) {
      const auto column = static_cast<std::int32_t>(random() % static_cast<unsigned>(spread));
      const auto value = static_cast<float>(i);
      matrix.setEdge(0, column, Edge(value));
      expected[column] = value;
      if (i % 1500 == 0) {
        ASSERT_EQ(matrix.findEdge(0, column)->value, value);  // a read in between merges
      }
    }
    ASSERT_EQ(matrix.row(0).size(), expected.size());
    auto want = expected.begin();
    for (const auto& entry : matrix.row(0)) {
      ASSERT_EQ(entry.column, want->first);
      ASSERT_EQ(entry.edge().value, want->second);
      ++want;
    }
    const Matrix copy = matrix;
    EXPECT_EQ(copy.edgeCount(), static_cast<std::int64_t>(expected.size()));
  }
}

// A batch of cells ends as the same cells set one by one would: over rows
// already holding edges before, after and among the new columns, rows with a
// pending list, repeated cells, and wide columns.
TEST(SparseMatrix, SetEdgesMatchesSettingEachCellInTurn) {
  for (const std::int32_t columns : {1, 40, 1000000000}) {
    SCOPED_TRACE(columns);
    std::mt19937 random(8);
    Matrix batched;
    batched.resize(30, columns);
    for (std::int32_t row = 0; row < 30; row += 3) {
      const std::int32_t count = row == 9 ? 600 : row;  // row 9 has a pending list
      for (std::int32_t i = 0; i < count; ++i) {
        batched.setEdge(row, static_cast<std::int32_t>(random() % static_cast<unsigned>(columns)), Edge(7));
      }
    }
    Matrix single = batched;
    CLargeArray<std::uint64_t> cells;
    for (int i = 0; i < 3000; ++i) {
      const auto row = static_cast<std::uint64_t>(random() % 30);
      const auto column = static_cast<std::uint64_t>(random() % static_cast<unsigned>(columns));
      cells.push_back(row << 32 | column);
      single.setEdge(static_cast<std::int32_t>(row), static_cast<std::int32_t>(column), Edge(1));
    }
    batched.setEdges(cells, Edge(1));
    EXPECT_TRUE(cells.empty());
    for (std::int32_t row = 0; row < 30; ++row) {
      SCOPED_TRACE(row);
      ASSERT_EQ(rowText(batched, row), rowText(single, row));
    }
  }
}

// One row that takes a whole large batch, a hub's, is made on the threads:
// the same entries as on one thread, repeats and all.
TEST(SparseMatrix, OneLargeRowOnTheThreadsIsWhatOneThreadMakes) {
  CWorkerPool pool(4);
  std::mt19937 random(3);
  Matrix one;
  one.resize(3, 2000000);
  Matrix many = one;
  CLargeArray<std::uint64_t> cells;
  for (int i = 0; i < 600000; ++i) cells.push_back(std::uint64_t{1} << 32 | (random() % 700000));
  CLargeArray<std::uint64_t> copy = cells;
  one.setEdges(cells, Edge(1));
  many.setEdges(copy, Edge(1), &pool);
  ASSERT_EQ(many.row(1).size(), one.row(1).size());
  EXPECT_GT(one.row(1).size(), 400000U);
  EXPECT_EQ(rowText(many, 1), rowText(one, 1));
  EXPECT_TRUE(many.row(0).empty());
  many.setEdge(1, 1999999, Edge(5));  // the row goes on growing past its lent slice
  EXPECT_EQ(many.row(1)[many.row(1).size() - 1].column, 1999999);
}

TEST(SparseMatrix, SetUnitEdgesReplacesAttributedEdges) {
  CGraph graph;
  graph.resize(2, 3);
  Edge weighted(5);
  weighted.mutableAttributes().emplace_back("note", CData("x"));
  graph.setEdge(1, 1, weighted);
  CLargeArray<std::uint64_t> cells{std::uint64_t{1} << 32 | 1, std::uint64_t{1} << 32 | 2, 0};
  graph.setUnitEdges(cells);
  EXPECT_EQ(graph.edgeCount(), 3);
  EXPECT_EQ(graph.findEdge(1, 1)->value, 1.0f);
  EXPECT_TRUE(graph.findEdge(1, 1)->attributes().empty());
  EXPECT_EQ(graph.findEdge(0, 0)->value, 1.0f);
}

// An edge with attributes is never held back: it settles what is pending and
// takes its place, also over a pending write to the same column.
TEST(SparseMatrix, AttributedEdgesInALongRowOutOfOrder) {
  Matrix matrix;
  matrix.resize(1, 1000);
  for (std::int32_t column = 999; column >= 0; column -= 2) matrix.setEdge(0, column, Edge(1));
  Edge noted(7);
  noted.mutableAttributes().emplace_back("note", CData("x"));
  matrix.setEdge(0, 501, noted);
  matrix.setEdge(0, 2, noted);
  matrix.setEdge(0, 3, Edge(4));
  EXPECT_EQ(matrix.row(0).size(), 501u);
  EXPECT_EQ(matrix.findEdge(0, 501)->value, 7.0f);
  EXPECT_EQ(matrix.findEdge(0, 501)->attributes().size(), 1u);
  EXPECT_EQ(matrix.findEdge(0, 2)->attributes().size(), 1u);
  EXPECT_EQ(matrix.findEdge(0, 3)->value, 4.0f);
  EXPECT_TRUE(matrix.findEdge(0, 3)->attributes().empty());
  std::int32_t previous = -1;
  for (const auto& entry : matrix.row(0)) {
    EXPECT_LT(previous, entry.column);
    previous = entry.column;
  }
}

// A batch of cells large enough to fill empty rows from one block: `rows`
// rows by 5000 columns, each cell `repeats` times; `single` gets the same
// cells one by one.
CLargeArray<std::uint64_t> largeBatch(std::int32_t rows, int repeats, Matrix& single) {
  std::mt19937 random(11);
  CLargeArray<std::uint64_t> cells;
  // A quarter more cells than the smallest batch that gets a block.
  const std::size_t count = kLargeBlockBytes / sizeof(Matrix::Entry) / 4 * 5;
  for (std::size_t i = 0; i < count; ++i) {
    const auto row = static_cast<std::uint64_t>(random() % static_cast<unsigned>(rows));
    const auto column = static_cast<std::uint64_t>(random() % 5000);
    for (int r = 0; r < repeats; ++r) cells.push_back(row << 32 | column);
    single.setEdge(static_cast<std::int32_t>(row), static_cast<std::int32_t>(column), Edge(1));
  }
  return cells;
}

// Rows that setEdges fills while empty share a block: edits that grow them
// out of it, attributed edges, copies, moves and clearing all leave the
// edges that setting each cell in turn would (the sanitizer build checks
// that no row outlives its block). Repeated cells would leave most of the
// block unused; the rows then get a block their size.
TEST(SparseMatrix, RowsFilledTogetherSurviveEditsCopiesAndMoves) {
  using Entry = Matrix::Entry;
  for (const int repeats : {1, 8}) {
    SCOPED_TRACE(repeats);
    Matrix batched;
    batched.resize(2100, 5000);
    Matrix single = batched;
    CLargeArray<std::uint64_t> cells = largeBatch(2000, repeats, single);
    const std::size_t cellCount = cells.size();
    batched.setEdges(cells, Edge(1));
    EXPECT_EQ(batched.blockBytes(),
              (repeats == 1 ? cellCount : static_cast<std::size_t>(single.edgeCount())) * sizeof(Entry));
    Edge noted(3);
    noted.mutableAttributes().emplace_back("note", CData("x"));
    for (Matrix* matrix : {&batched, &single}) {
      for (std::int32_t row = 0; row < 40; row += 2) {
        matrix->setEdge(row, 4999, Edge(2));
        matrix->setEdge(row, 150, noted);
        for (std::int32_t column = 0; column < 20; ++column) matrix->setEdge(row, column * 7, Edge(5));
      }
    }
    const auto expectSame = [&](const Matrix& matrix) {
      for (std::int32_t row = 0; row < 2100; ++row) ASSERT_EQ(rowText(matrix, row), rowText(single, row)) << row;
      ASSERT_EQ(matrix.findEdge(4, 150)->attributes().size(), 1u);
    };
    expectSame(batched);
    Matrix copy = batched;
    EXPECT_EQ(copy.blockBytes(), 0u);
    Matrix moved;
    moved = std::move(batched);
    expectSame(moved);
    moved = copy;
    expectSame(moved);
    expectSame(copy);
    moved.clearEdges();
    EXPECT_EQ(moved.edgeCount(), 0);
    CLargeArray<std::uint64_t> again{std::uint64_t{3} << 32 | 4};
    moved.setEdges(again, Edge(1));
    EXPECT_EQ(rowText(moved, 3), "4:1 ");
  }
}

// Once rows have left most of a block, by a second batch over the same rows
// or by edits one at a time, the rest leave it too and it goes.
TEST(SparseMatrix, BlocksGoOnceRowsHaveLeftThem) {
  Matrix single;
  single.resize(2000, 5000);
  Matrix refilled = single;
  Matrix edited = single;
  CLargeArray<std::uint64_t> cells = largeBatch(2000, 1, single);
  CLargeArray<std::uint64_t> again = cells;
  CLargeArray<std::uint64_t> once = cells;
  refilled.setEdges(cells, Edge(1));
  ASSERT_GT(refilled.blockBytes(), 0u);
  refilled.setEdges(again, Edge(1));
  EXPECT_EQ(refilled.blockBytes(), 0u);
  for (std::int32_t row = 0; row < 2000; ++row) ASSERT_EQ(rowText(refilled, row), rowText(single, row)) << row;

  edited.setEdges(once, Edge(1));
  for (Matrix* matrix : {&edited, &single}) {
    for (std::int32_t row = 0; row < 2000; ++row) matrix->setEdge(row, row, Edge(3));
  }
  EXPECT_EQ(edited.blockBytes(), 0u);
  for (std::int32_t row = 0; row < 2000; ++row) ASSERT_EQ(rowText(edited, row), rowText(single, row)) << row;
}

// A cell's weights are joined in double and rounded once: a long sum keeps
// its precision, a count passes 2^24, and a sum past the range of a float is
// the largest float of its sign, never an infinity.
TEST(SparseMatrix, CombinedWeightsAreJoinedInDoubleAndStayFinite) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  struct CCase {
    const char* name;
    std::optional<float> held;
    std::vector<float> added;
    float expected;
  };
  const CCase cases[] = {
      {"a million tenths", std::nullopt, std::vector<float>(1000000, 0.1F), 100000.0F},
      {"a count past 2^24", 16777216.0F, {1.0F, 1.0F}, 16777218.0F},
      {"past the largest float", kLargest, {kLargest}, kLargest},
      {"past the lowest float", std::nullopt, {-kLargest, -kLargest, -kLargest}, -kLargest},
      {"past the largest and back", kLargest, {kLargest, -kLargest}, kLargest},
  };
  for (const CCase& each : cases) {
    SCOPED_TRACE(each.name);
    Matrix matrix;
    matrix.resize(2, 2);
    if (each.held) matrix.setEdge(1, 0, Edge(*each.held));
    CCellValuesT<float> batch;
    for (const float value : each.added) batch.add(1, 0, value);
    CCellValuesT<float> settled;
    matrix.combineEdges(batch, EdgeCombine::Add, &settled);
    EXPECT_EQ(matrix.findEdge(1, 0)->value, each.expected);
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(settled.values[0], each.expected);
  }
}

// combineEdges against a reference that joins one cell after the other: for
// each way of joining, over rows that hold edges already (one with
// attributes, one with a pending list), with cells repeated; and over
// columns so wide that the batch goes in parts; and a batch large enough to
// lend its rows a block.
TEST(SparseMatrix, CombineEdgesMatchesJoiningEachCellInTurn) {
  const auto join = [](EdgeCombine combine, float held, float added) {
    switch (combine) {
      case EdgeCombine::Replace: return added;
      case EdgeCombine::Keep: return held;
      case EdgeCombine::Add: return held + added;
      case EdgeCombine::Max: return std::max(held, added);
    }
    return added;
  };
  const std::tuple<std::int32_t, std::int32_t, int> shapes[] = {
      {30, 40, 20000}, {30, 1000000000, 20000}, {1 << 19, 2000000000, 20000}, {40, 3000, 400000}};
  for (const auto& [rows, columns, cells] : shapes) {
    for (const EdgeCombine combine : {EdgeCombine::Replace, EdgeCombine::Keep, EdgeCombine::Add, EdgeCombine::Max}) {
      SCOPED_TRACE(std::to_string(columns) + " columns, combine " + std::to_string(static_cast<int>(combine)));
      std::mt19937 random(11);
      const auto anyRow = [&] { return static_cast<std::int32_t>(random() % 30 == 0 ? rows - 1 : random() % 30); };
      const auto anyColumn = [&] {
        return static_cast<std::int32_t>(random() % static_cast<unsigned>(std::min(columns, cells / 400)));
      };
      Matrix batched;
      batched.resize(rows, columns);
      std::map<std::pair<std::int32_t, std::int32_t>, float> expected;
      for (int i = 0; i < 700; ++i) {
        const std::int32_t row = i < 600 ? 9 : anyRow();  // row 9 gets a pending list
        const std::int32_t column = i < 600 ? 600 - i : anyColumn();
        batched.setEdge(row, column, Edge(static_cast<float>(i % 5)));
        expected[{row, column}] = static_cast<float>(i % 5);
      }
      Edge noted(3);
      noted.mutableAttributes().emplace_back("note", CData("x"));
      batched.setEdge(2, 4, noted);
      expected[{2, 4}] = 3;

      CCellValuesT<float> batch;
      for (int i = 0; i < cells; ++i) {
        const std::int32_t row = i == 0 ? 2 : anyRow();
        const std::int32_t column = i == 0 ? 4 : (i % 7 == 0 ? columns - 1 - i % 3 : anyColumn());
        const auto value = static_cast<float>(random() % 9) - 2;
        batch.add(row, column, value);
        const auto held = expected.find({row, column});
        expected[{row, column}] = held == expected.end() ? value : join(combine, held->second, value);
      }
      CCellValuesT<float> settled;
      batched.combineEdges(batch, combine, &settled);
      EXPECT_TRUE(batch.empty());
      std::map<std::pair<std::int32_t, std::int32_t>, float> found;
      for (std::int32_t row : {0, 2, 9, 17, 29, rows - 1}) {
        for (const auto& entry : batched.row(row)) found[{row, entry.column}] = entry.edge().value;
      }
      std::map<std::pair<std::int32_t, std::int32_t>, float> wanted;
      for (const auto& [cell, value] : expected) {
        if (cell.first == 0 || cell.first == 2 || cell.first == 9 || cell.first == 17 || cell.first == 29 ||
            cell.first == rows - 1) {
          wanted[cell] = value;
        }
      }
      EXPECT_EQ(found, wanted);
      EXPECT_EQ(batched.findEdge(2, 4)->attributes().empty(), combine == EdgeCombine::Replace);
      // The settled cells, read in order, end at the values the cells hold.
      std::map<std::pair<std::int32_t, std::int32_t>, float> last;
      for (std::size_t i = 0; i < settled.size(); ++i) {
        last[{static_cast<std::int32_t>(settled.cells[i] >> 32), static_cast<std::int32_t>(settled.cells[i])}] =
            settled.values[i];
      }
      for (const auto& [cell, value] : last) EXPECT_EQ(batched.findEdge(cell.first, cell.second)->value, value);
    }
  }
}
