// A UCINET save killed at any moment leaves a pair that reads as the earlier
// network or the new one. A child process saves while this one kills it at
// a random moment of the save; each load afterwards must be one whole save.
// TABULINK_KILL_SIZE (rows and columns) and TABULINK_KILL_ROUNDS make the
// same test a larger run by hand.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "base/test_support.h"
#include "formats/ucinet_parser.h"

using tabulink_testing::TempDir;

namespace {

int setting(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// Save `version` (1 or 2): its value in the first and last cells, its
// letter at the start of every row label, so that a header of one save with
// the data of the other reads as neither.
void save(const std::string& base, int size, int version) {
  CGraph graph;
  graph.resize(size, size);
  graph.setEdge(0, 0, CAttributeEdge<float>(static_cast<float>(version)));
  graph.setEdge(size - 1, size - 1, CAttributeEdge<float>(static_cast<float>(version)));
  std::vector<std::string> labels;
  for (int row = 0; row < size; ++row) labels.push_back((version == 1 ? "a" : "b") + std::to_string(row));
  CGraphParserUcinet<CGraph>().writeFiles(base, {&graph}, labels, {}, {});
}

// The version the pair holds, or 0 for a pair that is of no single save.
int versionOf(const std::string& base, int size) {
  CGraphParserUcinet<CGraph> parser;
  parser.parseFile(base, CGraphDescriptor());
  if (parser.graphs.size() != 1 || parser.header.rowLabels.size() != static_cast<std::size_t>(size)) return 0;
  const CGraph& graph = parser.graphs.front();
  const int version = parser.header.rowLabels.front().front() == 'a' ? 1 : 2;
  for (const std::int32_t cell : {0, size - 1}) {
    const auto* edge = graph.findEdge(cell, cell);
    if (edge == nullptr || edge->value != static_cast<float>(version)) return 0;
  }
  if (parser.header.rowLabels.back().front() != parser.header.rowLabels.front().front()) return 0;
  return version;
}

}  // namespace

TEST(UcinetKill, AKilledSaveLeavesTheEarlierPairOrTheNewOne) {
  const int size = setting("TABULINK_KILL_SIZE", 700);
  const int rounds = setting("TABULINK_KILL_ROUNDS", 6);
  TempDir dir;
  const std::string base = dir.file("net");

  const auto started = std::chrono::steady_clock::now();
  save(base, size, 1);
  const auto saveTime = std::chrono::steady_clock::now() - started;
  std::mt19937 random(std::random_device{}());
  int onDisk = 1;
  int killedEarly = 0;
  for (int round = 0; round < rounds; ++round) {
    const int next = 3 - onDisk;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      save(base, size, next);
      ::_exit(0);
    }
    // Anywhere from the start of the save to a little past its end.
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count() * 6 / 5);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const int found = versionOf(base, size);
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(found == onDisk || found == next) << "the pair is of no single save";
    if (found == onDisk) ++killedEarly;
    onDisk = found;
  }
  // The folder holds the pair and nothing a killed save left.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 2u);
  std::printf("%d of %d kills left the earlier pair\n", killedEarly, rounds);
}
