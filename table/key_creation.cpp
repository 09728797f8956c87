#include "table/key_creation.h"

#include <filesystem>
#include <unordered_map>

#include "base/atomic_file.h"
#include "base/nsp_exception.h"
#include "base/text.h"
#include "table/table.h"
#include "table/tokenizer.h"

namespace {

// A line feed, which only a quoted cell over several lines holds, would break
// the key file's lines.
bool isSeparator(char c) noexcept {
  return c == ' ' || c == '\'' || c == '`' || c == '-' || c == '_' || c == '\n';
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ignored;
  return std::filesystem::equivalent(a, b, ignored);
}

// The selected cells of the current row, non-empty ones joined by "_".
void readComposite(CTokenizer& tokenizer, std::optional<std::string_view> token, std::vector<std::string>& cells,
                   const std::vector<int>& selection, std::string& composite) {
  for (std::string& cell : cells) cell.clear();
  const int columnCount = static_cast<int>(cells.size());
  for (int field = 0; token; token = tokenizer.nextToken(), ++field) {
    field += tokenizer.skippedDelimiters();
    if (field < columnCount) cells[static_cast<std::size_t>(field)].assign(*token);
  }
  composite.clear();
  for (const int position : selection) {
    if (position < 0 || position >= columnCount) continue;
    const std::string& cell = cells[static_cast<std::size_t>(position)];
    if (cell.empty()) continue;
    if (!composite.empty()) composite += '_';
    composite += cell;
  }
}

}  // namespace

std::string catenationKey(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (const char c : text) {
    if (!isSeparator(c)) {
      key += toLowerAscii(c);
    } else if (key.empty() || key.back() != '_') {
      key += '_';
    }
  }
  return std::string(trimmedView(key, "-_ "));
}

void createKeys(const std::string& outputPath, const CTable& table, int columnCount,
                const std::vector<int>& selection, KeyKind kind) {
  // Writing the keys over the table would lose the table itself.
  if (sameFile(outputPath, table.path)) throw nsp_exception("The key file cannot replace the table it is made from.");

  CAtomicFile output(outputPath);
  std::ostream& out = output.stream();
  out << "Key\r\n";

  const std::unique_ptr<CTokenizer> rows = table.openAtHeader();
  CTokenizer& tokenizer = *rows;
  tokenizer.firstToken();  // the header line

  std::vector<std::string> cells(static_cast<std::size_t>(std::max(columnCount, 0)));
  std::string composite;
  std::unordered_map<std::string, std::string> keys;
  for (std::int64_t row = 1;; ++row) {
    try {
      const auto token = tokenizer.firstToken();
      if (!token) break;
      readComposite(tokenizer, token, cells, selection, composite);
      if (composite.empty()) {
        out << "\r\n";
        continue;
      }
      auto found = keys.find(composite);
      if (found == keys.end()) {
        std::string key = kind == KeyKind::Numeric ? intToText(static_cast<std::int64_t>(keys.size()) + 1)
                                                   : catenationKey(composite);
        if (key.empty()) throw nsp_exception("Created a blank key because there is no column data in the line.");
        found = keys.emplace(composite, std::move(key)).first;
      }
      out << found->second << "\r\n";
    } catch (nsp_exception& failure) {
      failure.replaceMessage("Error in line " + intToText(row));
      throw;
    }
  }
  output.commit();
}
