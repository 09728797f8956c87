// The tokenizer over any bytes, with any of the delimiter sets its readers use.
// The same text split from memory and from a stream gives the same tokens and
// the same failure; tokens are views into the current line, unquoted tokens
// hold no delimiter, lines hold no line feed or NUL, and at the end every byte
// of the input is consumed. Some inputs are moved next to the edge of the
// tokenizer's read block, or behind a line longer than it, so that refilling
// and growing the block are exercised with small inputs. Some are read by the
// table rules (detected encoding, CR lines, quoted fields over lines): their
// lines may then hold line feeds, and bytes are counted after conversion.

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "base/tokenizer.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"

namespace {

// The tokenizer's read block; inputs led by a line about this long cross it.
constexpr std::size_t kBlockSize = 256 * 1024;

constexpr std::array<std::string_view, 4> kDelimiterSets = {CTokenizer::kDefaultDelimiters, ",", " \t", ",;|"};

struct CSplit {
  std::vector<std::string> tokens;  // each led by its skipped-delimiter count
  std::string failure;              // empty when the split completed
};

void checkToken(const CTokenizer& tokenizer, std::string_view token, std::string_view delimiters, bool tableRules) {
  const std::string_view line = tokenizer.currentLine();
  FUZZ_CHECK(token.data() >= line.data() && token.data() + token.size() <= line.data() + line.size());
  if (!tableRules) FUZZ_CHECK(line.find('\n') == std::string_view::npos);
  FUZZ_CHECK(line.find('\0') == std::string_view::npos);
  FUZZ_CHECK(tokenizer.skippedDelimiters() >= 0);
  // A token that starts at the scan position without a quote ends at the first
  // delimiter; a quoted one may hold delimiters.
  const char before = token.data() > line.data() ? token.data()[-1] : '\0';
  if (before != '"' && before != '\'') FUZZ_CHECK(token.find_first_of(delimiters) == std::string_view::npos);
}

void record(CTokenizer& tokenizer, std::string_view token, std::string_view delimiters, CSplit& result,
            std::uint64_t& consumed, std::uint64_t inputSize, bool tableRules) {
  checkToken(tokenizer, token, delimiters, tableRules);
  result.tokens.push_back(std::to_string(tokenizer.lineNumber()) + "/" + std::to_string(tokenizer.skippedDelimiters()) +
                          ":" + std::string(token));
  FUZZ_CHECK(tokenizer.bytesConsumed() >= consumed);
  // Converted text may be longer than its bytes (three for one at most).
  FUZZ_CHECK(tokenizer.bytesConsumed() <= (tableRules ? 3 * inputSize : inputSize));
  consumed = tokenizer.bytesConsumed();
}

CSplit split(CTokenizer& tokenizer, std::string_view delimiters, bool acrossLines, std::uint64_t inputSize,
             bool tableRules) {
  CSplit result;
  std::uint64_t consumed = 0;
  result.failure = failureMessage([&] {
    if (tableRules) tokenizer.readAsTable(TextEncoding::Detect);
    tokenizer.setDelimiters(delimiters);
    if (acrossLines) {
      for (auto token = tokenizer.nextTokenAcrossLines(); token; token = tokenizer.nextTokenAcrossLines()) {
        record(tokenizer, *token, delimiters, result, consumed, inputSize, tableRules);
      }
      return;
    }
    for (auto token = tokenizer.firstToken(); token; token = tokenizer.firstToken()) {
      for (; token; token = tokenizer.nextToken()) {
        record(tokenizer, *token, delimiters, result, consumed, inputSize, tableRules);
      }
      result.tokens.emplace_back("|");
    }
  });
  if (result.failure.empty() && !tableRules) FUZZ_CHECK(tokenizer.bytesConsumed() == inputSize);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFuzzInput input(data, size);
  const std::uint8_t options = input.takeByte();
  const std::string_view delimiters = kDelimiterSets[options & 3];
  const bool doubledQuotes = (options & 4) != 0;
  const bool acrossLines = (options & 8) != 0;
  // Bit 4 without bit 5: the table rules (both with bit 6 move the input).
  const bool tableRules = (options & 0x30) == 0x10;

  std::string text(input.body());
  if ((options & 0x70) == 0x70) {
    // A first line that ends near the block's end, or one longer than the
    // block.
    const std::size_t length = (options & 0x80) != 0 ? kBlockSize + 7 : kBlockSize - 1 - (input.body().size() % 16);
    text.insert(0, std::string(length, 'x') + "\n");
  }

  CTokenizer fromText(CTokenizer::Text{text});
  fromText.setDoubledQuotes(doubledQuotes);
  const CSplit inMemory = split(fromText, delimiters, acrossLines, text.size(), tableRules);

  std::istringstream stream(text);
  CTokenizer fromStream(stream);
  fromStream.setDoubledQuotes(doubledQuotes);
  const CSplit streamed = split(fromStream, delimiters, acrossLines, text.size(), tableRules);

  FUZZ_CHECK(inMemory.failure == streamed.failure);
  FUZZ_CHECK(inMemory.tokens == streamed.tokens);
  return 0;
}
