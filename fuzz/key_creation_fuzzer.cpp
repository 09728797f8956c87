// Key creation over a table of any bytes, once with numeric and once with
// catenated keys, each over an earlier key file. A run that completes writes
// "Key" and one line per row (rows counted by a separate comma split); a run
// that fails names the row ("Error in line N", the cause as context) and
// leaves the earlier file as it was; no temporary file stays behind. Numeric
// keys number new composites 1, 2, 3 ...; catenated keys are clean
// identifiers; two rows with one numeric key have one catenated key.

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/text.h"
#include "base/tokenizer.h"
#include "base/worker_pool.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/scratch_folder.h"
#include "table/key_creation.h"
#include "table/table.h"

namespace {

constexpr std::string_view kEarlier = "earlier keys\r\n";

struct CRun {
  std::vector<std::string> keys;  // one per row, when the run completed
  std::optional<nsp_exception> failure;
};

// What key creation reads of the table: the lines holding a token after the
// header line (by the table rules), and the line of an unclosed quote or of
// text not valid in its encoding (0 for the header, 1 for the first row),
// when there is one.
struct CRows {
  std::int64_t count = 0;
  std::optional<std::int64_t> unclosedAt;
};

CRows countRows(std::string_view table) {
  CTokenizer tokenizer(CTokenizer::Text{table});
  tokenizer.readAsTable(TextEncoding::Detect);
  tokenizer.chooseDelimiterFromHeader("");
  std::int64_t lines = 0;
  CRows rows;
  if (failureOf([&] {
        // Of the header line only the first token is read.
        if (!tokenizer.firstToken()) return;
        for (++lines; auto token = tokenizer.firstToken(); ++lines) {
          while (token) token = tokenizer.nextToken();
        }
      })) {
    rows.unclosedAt = lines;
  }
  rows.count = std::max<std::int64_t>(lines - 1, 0);
  return rows;
}

// The N of "Error in line N".
std::int64_t failedLine(const nsp_exception& failure) {
  const std::string& message = failure.message();
  FUZZ_CHECK_MSG(message.starts_with("Error in line "), message);
  const std::string_view number = std::string_view(message).substr(14);
  FUZZ_CHECK_MSG(!number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos, message);
  FUZZ_CHECK(!failure.context().empty());
  return static_cast<std::int64_t>(textToReal(number));
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    FUZZ_CHECK_MSG(end != std::string_view::npos, "a key file line without CR LF");
    lines.emplace_back(text.substr(0, end));
    FUZZ_CHECK(lines.back().find('\n') == std::string::npos);
    text.remove_prefix(end + 2);
  }
  return lines;
}

CRun run(const std::string& table, int columnCount, const std::vector<int>& selection, KeyKind kind,
         const CRows& rows) {
  const CScratchFolder& scratch = CScratchFolder::instance();
  const std::string output = scratch.write("keys.txt", kEarlier);
  CRun result;
  result.failure =
      failureOf([&] { createKeys(output, CTable(table), columnCount, selection, kind, CWorkerPool::process()); });
  const std::vector<std::string> names = scratch.names();
  FUZZ_CHECK_MSG(names == std::vector<std::string>({"keys.txt", "table.csv"}), "a temporary file stayed behind");

  const std::string written = scratch.read("keys.txt");
  if (result.failure) {
    FUZZ_CHECK_MSG(written == kEarlier, "a failed run changed the earlier key file");
    if (rows.unclosedAt == 0) {
      const std::string& message = result.failure->message();
      FUZZ_CHECK_MSG(message.starts_with("No closing quotation mark in the line: ") ||
                         message.starts_with("Invalid UTF-16 in line "),
                     message);
      return result;
    }
    // Only a blank catenated key fails before the tokenizer does.
    const std::int64_t line = failedLine(*result.failure);
    if (kind == KeyKind::Numeric) {
      FUZZ_CHECK(line == rows.unclosedAt);
    } else {
      FUZZ_CHECK(line >= 1 && line <= rows.unclosedAt.value_or(rows.count));
    }
    return result;
  }
  FUZZ_CHECK_MSG(!rows.unclosedAt, "key creation read past an unclosed quote");
  std::vector<std::string> lines = splitLines(written);
  FUZZ_CHECK(!lines.empty() && lines.front() == "Key");
  lines.erase(lines.begin());
  FUZZ_CHECK_MSG(static_cast<std::int64_t>(lines.size()) == rows.count,
                 intToText(static_cast<std::int64_t>(lines.size())) + " keys for " + intToText(rows.count) + " rows");
  result.keys = std::move(lines);
  return result;
}

void checkNumeric(const std::vector<std::string>& keys) {
  std::int64_t highest = 0;
  for (const std::string& key : keys) {
    if (key.empty()) continue;
    FUZZ_CHECK_MSG(key.find_first_not_of("0123456789") == std::string::npos, key);
    const auto number = static_cast<std::int64_t>(textToReal(key));
    FUZZ_CHECK_MSG(number >= 1 && number <= highest + 1, key);
    highest = std::max(highest, number);
  }
}

void checkCatenation(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    if (!key.empty()) FUZZ_CHECK_MSG(catenationKey(key) == key, key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFuzzInput input(data, size);
  const std::uint8_t counts = input.takeByte();
  const std::uint8_t selected = input.takeByte();
  const int columnCount = counts & 7;
  std::vector<int> selection;
  for (int position = 0; position < 8; ++position) {
    if ((selected >> position) & 1) selection.push_back(position);
  }

  CScratchFolder::instance().empty();
  const std::string table = CScratchFolder::instance().write("table.csv", input.body());
  const CRows rows = countRows(input.body());
  const CRun numeric = run(table, columnCount, selection, KeyKind::Numeric, rows);
  const CRun catenation = run(table, columnCount, selection, KeyKind::Catenation, rows);
  if (!numeric.failure) checkNumeric(numeric.keys);
  if (!catenation.failure) checkCatenation(catenation.keys);

  // Numbering fails only where the table does; catenation fails there too, or
  // earlier (a blank key).
  FUZZ_CHECK(numeric.failure.has_value() == rows.unclosedAt.has_value());
  if (numeric.failure) FUZZ_CHECK(catenation.failure.has_value());
  if (!numeric.failure && !catenation.failure) {
    std::unordered_map<std::string, std::string> catenatedOf;
    for (std::size_t i = 0; i < numeric.keys.size(); ++i) {
      FUZZ_CHECK(numeric.keys[i].empty() == catenation.keys[i].empty());
      const auto [at, added] = catenatedOf.emplace(numeric.keys[i], catenation.keys[i]);
      if (!added) FUZZ_CHECK_MSG(at->second == catenation.keys[i], "one composite, two catenated keys");
    }
  }
  return 0;
}
