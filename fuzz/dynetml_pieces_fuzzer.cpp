// A DyNetML document of any bytes, made large with comments before some of
// its tags (blanks would cost the cutting a look back over each run) (each piece of the parallel read then starts at
// one of them) and read from a file on one thread and on several: the same message, the same network, saved as the same
// bytes. The parallel read leaves what it cannot do as the plain parse would to the plain parse.
//
// Option byte: bits 0-1 the threads beyond two, bits 2-4 the stride of the
// tag starts a run of blanks stands before (every first to eighth).

#include "base/worker_pool.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/network_check.h"
#include "fuzz/scratch_folder.h"
#include "fuzz/xml_padding.h"
#include "xml/dynetml_sax_reader.h"
#include "xml/dynetml_test_support.h"

using tabulink_testing::dynetmlOf;

namespace {

// Above the size from which a file is read in parallel.
constexpr std::size_t kParallelReadBytes = (std::size_t{4} << 20) + 1;
constexpr std::size_t kMostRuns = 5;

// The message of a read of the file at `path` on `threads` (empty when none)
// and the network it left, as DyNetML.
std::string readOnThreads(const std::string& path, unsigned threads) {
  CNetwork network;
  CWorkerPool pool(threads);
  const std::string message = failureMessage([&] { CDynetmlSaxReader(network, pool).parseFile(path); });
  checkNetwork(network);
  return message + "\n" + dynetmlOf(network);
}

// A tag start the parallel read may cut before: one after a tag's end and blanks.
bool startsTagAfterTag(std::string_view document, std::size_t at) {
  if (document[at] != '<') return false;
  std::size_t before = at;
  while (before > 0 && (document[before - 1] == ' ' || document[before - 1] == '\t' || document[before - 1] == '\r' ||
                        document[before - 1] == '\n')) {
    --before;
  }
  return before > 0 && document[before - 1] == '>';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFuzzInput input(data, size);
  const std::uint8_t options = input.takeByte();
  const unsigned threads = 2 + (options & 3u);
  const std::size_t stride = 1 + ((options >> 2) & 7u);
  const std::string padded =
      paddedDocument(input.body(), commentRun(), stride, kMostRuns, kParallelReadBytes, startsTagAfterTag);
  const std::string path = CScratchFolder::instance().write("pieces.xml", padded);
  const std::string one = readOnThreads(path, 1);
  const std::string many = readOnThreads(path, threads);
  FUZZ_CHECK_MSG(many == one, "read in pieces:\n" + many.substr(0, 400) + "\none thread:\n" + one.substr(0, 400));
  return 0;
}
