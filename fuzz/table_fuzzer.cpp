// A table file of any bytes: its column names, then row passes over it. A
// pass over the file and a pass over the same bytes in memory with the two
// columns swapped read the same rows with the cells swapped and stop at the
// same failure; every cell and column name is trimmed, lower-cased and valid
// UTF-8, and rows begin on lines in ascending order.

#include <string>
#include <utility>
#include <vector>

#include "base/tokenizer.h"
#include "base/utf8.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/scratch_folder.h"
#include "table/table.h"

namespace {

using CRows = std::vector<std::pair<std::string, std::string>>;

struct CPass {
  CRows rows;
  std::string failure;  // empty when the pass completed
};

void checkCell(const std::string& cell) {
  FUZZ_CHECK_MSG(cell.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos, cell);
  if (cell.empty()) return;
  FUZZ_CHECK_MSG(CTable::kTrimSet.find(cell.front()) == std::string_view::npos, cell);
  FUZZ_CHECK_MSG(CTable::kTrimSet.find(cell.back()) == std::string_view::npos, cell);
  FUZZ_CHECK_MSG(isValidUtf8(cell), cell);
}

CPass rowPass(CTokenizer& tokenizer, int first, int second) {
  CPass pass;
  std::string a;
  std::string b;
  pass.failure = failureMessage([&] {
    CTable::beginRowPass(tokenizer);
    std::int64_t line = tokenizer.lineNumber();
    while (CTable::readRowCells(tokenizer, first, second, a, b)) {
      FUZZ_CHECK(tokenizer.lineNumber() > line);
      line = tokenizer.lineNumber();
      checkCell(a);
      checkCell(b);
      if (first == second) FUZZ_CHECK(a == b);
      if (first < 0) FUZZ_CHECK(a.empty());
      pass.rows.emplace_back(a, b);
    }
  });
  return pass;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFuzzInput input(data, size);
  const std::uint8_t columns = input.takeByte();
  const int first = (columns & 7) - 1;
  const int second = ((columns >> 3) & 7) - 1;

  CTable table;
  table.path = CScratchFolder::instance().write("table.csv", input.body());
  const std::string failure = failureMessage([&] { table.loadColumnNames(); });
  if (!failure.empty()) {
    FUZZ_CHECK_MSG(failure.starts_with("No closing quotation mark in the line: ") ||
                       failure.starts_with("Invalid UTF-16 in line "),
                   failure);
  }
  for (const std::string& name : table.columnNames) checkCell(name);

  CTokenizer fromFile(table.path);
  const CPass filePass = rowPass(fromFile, first, second);
  CTokenizer fromText(CTokenizer::Text{input.body()});
  const CPass textPass = rowPass(fromText, second, first);

  FUZZ_CHECK(filePass.failure == textPass.failure);
  FUZZ_CHECK(filePass.rows.size() == textPass.rows.size());
  for (std::size_t i = 0; i < filePass.rows.size(); ++i) {
    FUZZ_CHECK(filePass.rows[i].first == textPass.rows[i].second);
    FUZZ_CHECK(filePass.rows[i].second == textPass.rows[i].first);
  }
  return 0;
}
