/*
 * Generates the benchmarks' input files in the data folder on first use and answers their paths,
 * for the tables together with row and distinct-name counts. A file is written under a temporary
 * name and renamed when complete, so later runs take an existing one over without reading its
 * contents; a changed generator therefore needs a new file name or the old file removed. Within a
 * run, function-local statics hold each result. The edge list and the DL file repeat the seed,
 * sizes and base of a table, which gives them the same edges in the same order. Small helpers for
 * file warming, time and heap use complete it.
 */
#include "bench/workloads.h"

#include <malloc.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include "bench/bench_report.h"

namespace tabulink_bench {
namespace {

constexpr std::int64_t kT1Rows = 1000000;
constexpr std::uint32_t kT1Names = 100000;
constexpr std::int64_t kT1BigRows = 10000000;
constexpr std::uint32_t kT1BigNames = 1000000;
constexpr std::uint32_t kT2Targets = 1000000;

// SplitMix64: its output is fixed by its definition, unlike the standard
// distributions, so the files are the same on every machine.
class CRandom {
public:
  explicit CRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // Unsigned arithmetic wraps modulo 2^64, which the generator relies on.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, bound).
  std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(((next() >> 32) * bound) >> 32); }

private:
  std::uint64_t state_;
};

// Buffered output to a temporary file that becomes `path` on commit().
class CGeneratedFile {
public:
  // temporary_ is built from path_, so path_ has to stay declared before it.
  explicit CGeneratedFile(std::string path) : path_(std::move(path)), temporary_(path_ + ".partial") {
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (file_ == nullptr) throw std::runtime_error("cannot write " + temporary_);
    // The room beyond a block lets a short piece overshoot the limit before the flush without the
    // buffer growing.
    buffer_.reserve(kBlock + 64);
  }
  // file_ is still set only if commit() did not get as far as closing, for instance after an
  // exception; the unfinished temporary is then deleted and `path` stays untouched.
  ~CGeneratedFile() {
    if (file_ != nullptr) {
      std::fclose(file_);
      std::remove(temporary_.c_str());
    }
  }
  CGeneratedFile(const CGeneratedFile&) = delete;
  CGeneratedFile& operator=(const CGeneratedFile&) = delete;

  void text(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kBlock) flush();
  }
  // "n" followed by the number.
  void name(std::uint32_t number) {
    // Room for the letter and the ten digits of the largest 32-bit number. to_chars adds no
    // terminator, hence the explicit length.
    char digits[16];
    digits[0] = 'n';
    const auto end = std::to_chars(digits + 1, digits + sizeof digits, number).ptr;
    text({digits, static_cast<std::size_t>(end - digits)});
  }
  void commit() {
    flush();
    // Closing can still report a failed write, so it is checked before the rename. file_ is
    // cleared ahead of the throw to keep the destructor from closing it a second time.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) throw std::runtime_error("cannot write " + temporary_);
    std::filesystem::rename(temporary_, path_);
  }

private:
  static constexpr std::size_t kBlock = 1 << 20;
  void flush() {
    // An empty buffer passes: zero bytes asked, zero written.
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      throw std::runtime_error("cannot write " + temporary_);
    }
    buffer_.clear();
  }

  std::string path_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
};

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Calls `edge` with `rows` uniform pairs of names base .. base + names - 1 and
// answers how many distinct names they use.
std::int64_t uniformEdges(std::uint64_t seed, std::int64_t rows, std::uint32_t names, std::uint32_t base,
                          const std::function<void(std::uint32_t, std::uint32_t)>& edge) {
  CRandom random(seed);
  std::vector<bool> used(names);
  std::int64_t distinct = 0;
  for (std::int64_t i = 0; i < rows; ++i) {
    // Source and target are drawn in separate statements to fix their order; swapping them would
    // change every generated file. The base is added only afterwards and does not influence the
    // draws.
    const std::uint32_t source = random.below(names);
    const std::uint32_t target = random.below(names);
    for (const std::uint32_t n : {source, target}) {
      // A pair such as 7, 7 adds one name at most, since the first pass marks it.
      if (!used[n]) {
        used[n] = true;
        ++distinct;
      }
    }
    edge(base + source, base + target);
  }
  return distinct;
}

// Files hold their distinct-name count beside them, so a later run need not
// regenerate a file to learn it.
std::int64_t readCount(const std::string& path) {
  std::FILE* file = std::fopen((path + ".names").c_str(), "rb");
  if (file == nullptr) return -1;
  long long count = -1;
  // An unreadable count becomes -1, the same answer as for a missing count file, and makes
  // uniformTable generate again.
  if (std::fscanf(file, "%lld", &count) != 1) count = -1;
  std::fclose(file);
  return count;
}

void writeCount(const std::string& path, std::int64_t count) {
  CGeneratedFile file(path + ".names");
  file.text(std::to_string(count));
  file.commit();
}

CTableWorkload uniformTable(const std::string& stem, std::uint64_t seed, std::int64_t rows, std::uint32_t names,
                            std::uint32_t base) {
  CTableWorkload workload{dataDir() + "/" + stem + ".csv", rows, readCount(dataDir() + "/" + stem + ".csv")};
  // Both the table and a positive count are needed. The count is written after the table's commit,
  // so a run stopped between the two leaves a table that the next run regenerates.
  if (exists(workload.path) && workload.names > 0) return workload;
  std::printf("generating %s\n", workload.path.c_str());
  std::fflush(stdout);
  CGeneratedFile table(workload.path);
  table.text("source,target\r\n");
  workload.names = uniformEdges(seed, rows, names, base, [&](std::uint32_t source, std::uint32_t target) {
    table.name(source);
    table.text(",");
    table.name(target);
    table.text("\r\n");
  });
  table.commit();
  writeCount(workload.path, workload.names);
  return workload;
}

// The T1 and T1-big seeds are used twice each, for the table and for its edge list or DL form.
constexpr std::uint64_t kT1Seed = 1;
constexpr std::uint64_t kT1BigSeed = 2;
constexpr std::uint64_t kT2Seed = 3;

}  // namespace

const CTableWorkload& tableT1() {
  // Base 100000 with 100,000 names gives n100000 to n199999, all of equal length.
  static const CTableWorkload workload = uniformTable("t1_v1", kT1Seed, kT1Rows, kT1Names, 100000);
  return workload;
}

const CTableWorkload& tableT1Big() {
  static const CTableWorkload workload = uniformTable("t1big_v1", kT1BigSeed, kT1BigRows, kT1BigNames, 1000000);
  return workload;
}

const std::string& edgeListT1Big() {
  static const std::string path = [] {
    const std::string file = dataDir() + "/t1big_v1.ncol";
    if (exists(file)) return file;
    std::printf("generating %s\n", file.c_str());
    std::fflush(stdout);
    CGeneratedFile list(file);
    uniformEdges(kT1BigSeed, kT1BigRows, kT1BigNames, 1000000, [&](std::uint32_t source, std::uint32_t target) {
      list.name(source);
      list.text(" ");
      list.name(target);
      list.text("\n");
    });
    list.commit();
    return file;
  }();
  return path;
}

const CTableWorkload& tableT2() {
  static const CTableWorkload workload = [] {
    // The distinct names are known beforehand, a million targets and the hub n0, so this table
    // needs no count file.
    CTableWorkload hub{dataDir() + "/t2_v1.csv", kT2Targets, kT2Targets + 1};
    if (exists(hub.path)) return hub;
    std::printf("generating %s\n", hub.path.c_str());
    std::fflush(stdout);
    std::vector<std::uint32_t> targets(kT2Targets);
    for (std::uint32_t i = 0; i < kT2Targets; ++i) targets[i] = 1000000 + i;
    CRandom random(kT2Seed);
    // A Fisher-Yates shuffle from the end: the bound i + 1 lets an entry stay in place, and
    // stopping at 1 keeps the unsigned index from wrapping. Swapping keeps the targets distinct.
    for (std::uint32_t i = kT2Targets - 1; i > 0; --i) std::swap(targets[i], targets[random.below(i + 1)]);
    CGeneratedFile table(hub.path);
    table.text("source,target\r\n");
    for (const std::uint32_t target : targets) {
      table.text("n0,");
      table.name(target);
      table.text("\r\n");
    }
    table.commit();
    return hub;
  }();
  return workload;
}

const std::string& dlD1() {
  static const std::string path = [] {
    const std::string file = dataDir() + "/d1_v1.dl";
    if (exists(file)) return file;
    // The header states the number of names ahead of the edges, so the count is taken from T1,
    // which may generate that table first.
    const std::int64_t names = tableT1().names;
    std::printf("generating %s\n", file.c_str());
    std::fflush(stdout);
    CGeneratedFile dl(file);
    dl.text("DL n=" + std::to_string(names) + "\r\nformat = edgelist1\r\nlabels embedded:\r\ndata:\r\n");
    uniformEdges(kT1Seed, kT1Rows, kT1Names, 100000, [&](std::uint32_t source, std::uint32_t target) {
      dl.name(source);
      dl.text(" ");
      dl.name(target);
      dl.text("\r\n");
    });
    dl.commit();
    return file;
  }();
  return path;
}

// Reading the file through brings it into the system's file cache ahead of a timed read. Answers
// the bytes read, or 0 if the file cannot be opened.
std::uint64_t warmFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  std::vector<char> block(1 << 20);
  std::uint64_t total = 0;
  for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), file)) > 0;) total += n;
  std::fclose(file);
  return total;
}

// Only differences between two answers mean something, as the steady clock's starting point is
// arbitrary.
double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::uint64_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  // Large blocks that malloc maps separately are counted in hblkhd and not in uordblks, so both
  // are added.
  return info.uordblks + info.hblkhd;
}

}  // namespace tabulink_bench
