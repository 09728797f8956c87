// A GraphML document of any bytes. Read on one thread, and made large with
// blanks before its edges (each piece then holds an edge or a few) and read
// on several, it gives the same message and the same network: the piece
// reader leaves what it cannot read as the one parser would to that parser.
// Whether the read completes or fails, the network keeps its invariants. A
// network read whole is written, read back and written again: the same
// bytes, but where characters XML cannot hold were saved as U+FFFD.
//
// Option byte: bits 0-1 the threads beyond two, bits 2-3 the stride of the
// edges a run of blanks stands before (every first to fourth).

#include <sstream>

#include "base/worker_pool.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/network_check.h"
#include "fuzz/xml_padding.h"
#include "xml/dynetml_test_support.h"
#include "xml/graphml_reader.h"
#include "xml/graphml_writer.h"
#include "xml/xml_text.h"

using tabulink_testing::dynetmlOf;

namespace {

// Above the size from which the reader cuts a document into pieces.
constexpr std::size_t kPieceReadBytes = (std::size_t{2} << 20) + 1;
constexpr std::size_t kMostRuns = 4;

// The message of a read of `document` on `threads` (empty when none) and the
// network it left, as DyNetML.
std::string readOnThreads(std::string_view document, unsigned threads, CNetwork& network) {
  CWorkerPool pool(threads);
  CGraphmlReadOptions options;
  options.pool = &pool;
  const std::string message = failureMessage([&] { readGraphmlText(document, network, options); });
  checkNetwork(network);
  return message + "\n" + dynetmlOf(network);
}

std::string written(const CNetwork& network) {
  std::ostringstream out;
  const auto failure = failureOf([&] { writeGraphml(network, out); });
  FUZZ_CHECK_MSG(!failure, "a network read from GraphML cannot be written: " + failure->message());
  return out.str();
}

// Writes `network`, reads it back into `back` and answers what was written.
std::string writtenAndReadBack(const CNetwork& network, CNetwork& back) {
  const std::string text = written(network);
  const auto failure = failureOf([&] { readGraphmlText(text, back); });
  FUZZ_CHECK_MSG(!failure, "written GraphML does not read back: " + failure->message());
  checkNetwork(back);
  return text;
}

bool startsEdge(std::string_view document, std::size_t at) { return document.compare(at, 5, "<edge") == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFuzzInput input(data, size);
  const std::uint8_t options = input.takeByte();
  const unsigned threads = 2 + (options & 3u);
  const std::size_t stride = 1 + ((options >> 2) & 3u);
  const std::string_view document = input.body();

  CNetwork network;
  const std::string one = readOnThreads(document, 1, network);
  {
    const std::string padded = paddedDocument(document, blankRun(), stride, kMostRuns, kPieceReadBytes, startsEdge);
    CNetwork onOne;
    const std::string paddedOne = readOnThreads(padded, 1, onOne);
    CNetwork onMany;
    const std::string paddedMany = readOnThreads(padded, threads, onMany);
    FUZZ_CHECK_MSG(paddedMany == paddedOne,
                   "read in pieces:\n" + paddedMany.substr(0, 400) + "\none thread:\n" + paddedOne.substr(0, 400));
  }
  if (!one.starts_with("\n")) return 0;

  // Written and read back on one thread.
  CNetwork back;
  const std::string first = writtenAndReadBack(network, back);
  CNetwork again;
  const std::string second = writtenAndReadBack(back, again);
  if (countXmlUnholdable(network, true) == 0) {
    FUZZ_CHECK_MSG(second == first, "written GraphML reads back as another network");
  } else {
    CNetwork third;
    FUZZ_CHECK_MSG(writtenAndReadBack(again, third) == second, "written GraphML reads back as another network");
  }
  return 0;
}
