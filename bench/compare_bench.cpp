// Tabulink beside the peer tools, on the same files in the same invocation:
// every work runs on both sides, Tabulink's side in process and each peer
// in its own process timing its one call, the two sides right after each other
// and in alternating order, for several runs; each side's figure is the median
// of its runs. Without peers (make bench) Tabulink's side runs alone, beside
// the machine's read ceiling for the same file. The command line's rows run
// the real program, set against the same commands in process.
//
// Output: one row per comparison in results.tsv, the ratio being how many
// times better Tabulink is, and a readable table on standard output and in
// comparisons.md beside results.tsv; every run's figures in runs.tsv.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/atomic_file.h"
#include "base/worker_pool.h"
#include "bench/bench_report.h"
#include "bench/machine_floors.h"
#include "bench/peer_runner.h"
#include "bench/tabulink_side.h"
#include "bench/timed_process.h"
#include "bench/workloads.h"

namespace {

using namespace tabulink_bench;

// Every figure of every run, by name.
class CFigures {
public:
  void add(const std::string& name, double value) { values_[name].push_back(value); }
  // Every figure of every run, one line each (figure, run, value), so that a
  // figure can be read against the others of its run: the ceiling taken
  // right before each Add Graph says how fast the processor was just then.
  void writeRuns(const std::string& path) const {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    std::fprintf(file, "figure\trun\tvalue\n");
    for (const auto& [name, values] : values_) {
      for (std::size_t run = 0; run < values.size(); ++run) {
        std::fprintf(file, "%s\t%zu\t%.6g\n", name.c_str(), run + 1, values[run]);
      }
    }
    std::fclose(file);
  }
  std::optional<double> median(const std::string& name) const {
    const auto found = values_.find(name);
    if (found == values_.end() || found->second.empty()) return std::nullopt;
    std::vector<double> sorted = found->second;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }

private:
  std::map<std::string, std::vector<double>> values_;
};

// How a row's ratio is formed and what it must reach.
enum class Kind {
  kFaster,  // seconds or bytes: ratio = reference / value
  kHigher,  // a rate: ratio = value / reference
  kGrowth,  // seconds of the bigger work: ratio = value / reference
};

struct CRowSpec {
  std::string work;
  std::string reference;
  std::string unit;
  std::string valueFigure;  // names in CFigures
  std::string referenceFigure;
  Kind kind;
  std::string goal;  // as the table says it; empty: none
  std::function<bool(double value, double ratio)> met;
  // Tabulink's rate in MB/s and the read ceiling of the same file on all
  // cores, for the row's fraction of it; empty: none.
  std::string rateFigure = {};
  std::string ceilingFigure = {};
  // Tabulink's time over the floor that bounds it, filed per run by its
  // step; empty: none.
  std::string floorFigure = {};
};

// What one full comparison gave for a row.
struct CRowResult {
  double value = 0;
  double reference = 0;
  double ratio = 0;
  std::optional<double> ofCeiling;
  std::optional<double> ofFloor;
};

std::function<bool(double, double)> ratioAtLeast(double bound) {
  return [bound](double, double ratio) { return ratio >= bound; };
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, std::fabs(value) >= 1e5 ? "%.3g" : "%.4g", value);
  return text;
}

double ratioOf(Kind kind, double value, double reference) {
  return kind == Kind::kFaster ? reference / value : value / reference;
}

// The machine's read ceiling for a file: fread in 1 MiB blocks, counting
// line feeds so that the bytes are looked at.
volatile std::size_t lineSink = 0;

double ceilingSeconds(const std::string& path) {
  const double start = nowSeconds();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return -1;
  std::vector<char> block(1 << 20);
  std::size_t lines = 0;
  for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), file)) > 0;) {
    lines += static_cast<std::size_t>(std::count(block.data(), block.data() + n, '\n'));
  }
  std::fclose(file);
  const double seconds = nowSeconds() - start;
  lineSink = lines;
  return seconds;
}

double megabytes(const std::string& path) {
  std::error_code missing;
  const std::uintmax_t size = std::filesystem::file_size(path, missing);
  return missing ? 0.0 : static_cast<double>(size) / 1e6;
}

// One side's part of a work, run once per run.
using CStep = std::function<void(CFigures&)>;

struct CWork {
  std::string key;  // for $TABULINK_COMPARE_ONLY
  std::vector<CStep> tabulink;
  std::vector<CStep> peers;
};

// A peer step: runs the call and files its seconds (and, when asked, its rate
// or memory) under `name`.
CStep pythonPeer(std::string name, std::string work, std::vector<std::string> arguments, bool rate = false) {
  return [=](CFigures& figures) {
    const auto fields = runPythonPeer(work, arguments);
    if (!fields) return;
    const double seconds = fields->at("seconds");
    figures.add(name, rate ? fields->at("edges") / seconds : seconds);
    if (fields->count("bytes_per_edge") != 0) figures.add(name + ".bytes", fields->at("bytes_per_edge"));
  };
}

class CComparisons {
public:
  explicit CComparisons(bool withPeers) : withPeers_(withPeers) {}

  void run(int runs) {
    const std::vector<CWork> works = plan();
    for (int run = 0; run < runs; ++run) {
      std::printf("run %d of %d\n", run + 1, runs);
      std::fflush(stdout);
      measureFloors();
      for (const CWork& work : works) {
        // Alternate which side goes first, so neither always finds the
        // caches the other left.
        const bool peersFirst = run % 2 == 1;
        for (int half = 0; half < 2; ++half) {
          const std::vector<CStep>& steps = (half == 0) != peersFirst ? work.tabulink : work.peers;
          for (const CStep& step : steps) {
            // What the step before wrote goes to the disk first, so that
            // no step pays for the write-back of another's files.
            ::sync();
            step(figures_);
          }
        }
      }
      side_.reset();
    }
  }

  // What this comparison gave for each of `specs`: nothing for a row whose
  // figures it lacks.
  std::vector<std::optional<CRowResult>> results(const std::vector<CRowSpec>& specs) const {
    std::vector<std::optional<CRowResult>> results;
    for (const CRowSpec& spec : specs) {
      const auto value = figures_.median(spec.valueFigure);
      const auto reference = figures_.median(spec.referenceFigure);
      if (!value || !reference) {
        results.emplace_back();
        continue;
      }
      CRowResult result{*value, *reference, ratioOf(spec.kind, *value, *reference), std::nullopt, std::nullopt};
      if (!spec.rateFigure.empty()) {
        const auto rate = figures_.median(spec.rateFigure);
        const auto ceiling = figures_.median(spec.ceilingFigure);
        if (rate && ceiling && *ceiling > 0) result.ofCeiling = *rate / *ceiling;
      }
      if (!spec.floorFigure.empty()) result.ofFloor = figures_.median(spec.floorFigure);
      results.push_back(result);
    }
    return results;
  }

  void writeRuns(const std::string& path) const { figures_.writeRuns(path); }

  // This comparison's median of a floor, in GB/s; 0 when it was not measured.
  double floorRate(const std::string& name) const { return figures_.median("floor." + name).value_or(0) / 1e9; }

private:
  // The machine's floors of this run, filed and kept for the steps that
  // follow: each step's time is set against the floors of its own run.
  void measureFloors() {
    ::sync();
    floors_ = measureMachineFloors(dataDir());
    figures_.add("floor.fresh", floors_.freshBytesPerSecond);
    figures_.add("floor.warm", floors_.warmBytesPerSecond);
    figures_.add("floor.file", floors_.fileBytesPerSecond);
  }

  // The time of reading `path` at `ceilingMbPerSecond` and of the memory
  // `touched`, or of writing `path` as one new file.
  double readFloor(const std::string& path, double ceilingMbPerSecond, const CMemoryTouched& touched) const {
    return readAndMemoryFloorSeconds(megabytes(path) * 1e6, ceilingMbPerSecond * 1e6, touched, floors_);
  }
  double writeFloor(const std::string& path) const {
    return floors_.fileBytesPerSecond > 0 ? megabytes(path) * 1e6 / floors_.fileBytesPerSecond : 0;
  }
  static void addMultiple(CFigures& figures, const std::string& name, double seconds, double floorSeconds) {
    if (floorSeconds > 0) figures.add(name, seconds / floorSeconds);
  }

  CTabulinkSide& side() {
    if (!side_) side_ = std::make_unique<CTabulinkSide>();
    return *side_;
  }

  // Add Graph of a table into a fresh network; the network stays for the
  // works that follow (Save Network).
  CStep addGraph(const std::string& name, const std::string& table, bool memory = false) {
    return [=, this](CFigures& figures) {
      side_.reset();
      warmFile(table);
      figures.add("ceiling." + name, megabytes(table) / ceilingSeconds(table));
      const double ceiling = megabytes(table) / readCeilingSeconds(table);
      figures.add("ceiling.all." + name, ceiling);
      {
        const COneThreadMemory oneThread;
        side().setThreads(CWorkerPool::callerOnly());
        figures.add("tabulink.add." + name + ".one", side().addGraph(table));
      }
      side_.reset();
      const std::uint64_t before = heapInUse();
      const CMemoryMark mark = markMemory();
      const double seconds = side().addGraph(table);
      addMultiple(figures, "floor.add." + name, seconds, readFloor(table, ceiling, memoryTouchedSince(mark)));
      figures.add("tabulink.add." + name, seconds);
      figures.add("tabulink.add." + name + ".rate", megabytes(table) / seconds);
      if (memory) {
        const double kept = static_cast<double>(heapInUse() - before);
        figures.add("tabulink.memory." + name, kept / static_cast<double>(side().edgeCount()));
      }
    };
  }

  CStep readDl() {
    return [this](CFigures& figures) {
      const std::string& path = dlD1();
      warmFile(path);
      figures.add("ceiling.dl", megabytes(path) / ceilingSeconds(path));
      const double ceiling = megabytes(path) / readCeilingSeconds(path);
      std::int64_t edges = 0;
      const CMemoryMark mark = markMemory();
      const double seconds = CTabulinkSide::readDl(path, edges);
      addMultiple(figures, "floor.dl.d1", seconds, readFloor(path, ceiling, memoryTouchedSince(mark)));
      figures.add("tabulink.dl.d1", seconds);
      figures.add("tabulink.dl.d1.rate", megabytes(path) / seconds);
    };
  }

  // The DyNetML file that Save Network writes for T1, loaded by Load Network
  // and counted by expat.
  static std::string dynetmlT1() { return dataDir() + "/t1_v1.xml"; }

  // Save Network of the network that Add Graph of T1 left.
  CStep saveNetwork() {
    return [this](CFigures& figures) {
      if (!side_ || side().edgeCount() == 0) side().addGraph(tableT1().path);
      // To the disk, as the command saves; then to the page cache alone, as
      // the peers save, which is the figure compared with theirs.
      const double durable = side().saveNetwork(dynetmlT1());
      CAtomicFile::setDiskWaits(false);
      double oneSeconds = 0;
      {
        const COneThreadMemory oneThread;
        side().setThreads(CWorkerPool::callerOnly());
        oneSeconds = side().saveNetwork(dynetmlT1());
        side().setThreads(CWorkerPool::process());
      }
      const double seconds = side().saveNetwork(dynetmlT1());
      CAtomicFile::setDiskWaits(true);
      addMultiple(figures, "floor.save.t1", seconds, writeFloor(dynetmlT1()));
      const double edges = static_cast<double>(side().edgeCount());
      figures.add("tabulink.save.t1.one", edges / oneSeconds);
      figures.add("tabulink.save.t1.durable", edges / durable);
      figures.add("tabulink.save.t1", edges / seconds);
      figures.add("tabulink.save.t1.mb", megabytes(dynetmlT1()) / seconds);
    };
  }

  CStep loadNetwork() {
    return [this](CFigures& figures) {
      const std::string path = dynetmlT1();
      if (warmFile(path) == 0) {
        side().addGraph(tableT1().path);
        side().saveNetwork(path);
      }
      side_.reset();
      warmFile(path);
      figures.add("ceiling.xml", megabytes(path) / ceilingSeconds(path));
      const double ceiling = megabytes(path) / readCeilingSeconds(path);
      figures.add("ceiling.all.xml", ceiling);
      {
        const COneThreadMemory oneThread;
        side().setThreads(CWorkerPool::callerOnly());
        const double oneSeconds = side().loadNetwork(path);
        figures.add("tabulink.load.t1.one", static_cast<double>(side().edgeCount()) / oneSeconds);
      }
      side_.reset();
      warmFile(path);
      const CMemoryMark mark = markMemory();
      const double seconds = side().loadNetwork(path);
      addMultiple(figures, "floor.load.t1", seconds, readFloor(path, ceiling, memoryTouchedSince(mark)));
      figures.add("tabulink.load.t1.seconds", seconds);
      figures.add("tabulink.load.t1", static_cast<double>(side().edgeCount()) / seconds);
      figures.add("tabulink.load.t1.mb", megabytes(path) / seconds);
    };
  }

  // GraphML of the network that Add Graph of T1 left, written and read as
  // convert does.
  static std::string graphmlT1() { return dataDir() + "/t1_tabulink.graphml"; }

  CStep writeGraphml() {
    return [this](CFigures& figures) {
      if (!side_ || side().edgeCount() == 0) side().addGraph(tableT1().path);
      // To the disk, as convert writes; then to the page cache alone, as the
      // peers write, which is the figure compared with theirs.
      const double durable = side().writeGraphml(graphmlT1());
      CAtomicFile::setDiskWaits(false);
      const double seconds = side().writeGraphml(graphmlT1());
      CAtomicFile::setDiskWaits(true);
      addMultiple(figures, "floor.graphml.write.t1", seconds, writeFloor(graphmlT1()));
      figures.add("tabulink.graphml.write.t1.durable", static_cast<double>(side().edgeCount()) / durable);
      figures.add("tabulink.graphml.write.t1", static_cast<double>(side().edgeCount()) / seconds);
      figures.add("tabulink.graphml.write.t1.mb", megabytes(graphmlT1()) / seconds);
    };
  }

  CStep readGraphml() {
    return [this](CFigures& figures) {
      const std::string path = graphmlT1();
      if (warmFile(path) == 0) {
        side().addGraph(tableT1().path);
        side().writeGraphml(path);
      }
      warmFile(path);
      figures.add("ceiling.graphml", megabytes(path) / ceilingSeconds(path));
      const double ceiling = megabytes(path) / readCeilingSeconds(path);
      std::int64_t edges = 0;
      const CMemoryMark mark = markMemory();
      const double seconds = CTabulinkSide::readGraphml(path, edges);
      addMultiple(figures, "floor.graphml.read.t1", seconds, readFloor(path, ceiling, memoryTouchedSince(mark)));
      figures.add("tabulink.graphml.read.t1", static_cast<double>(edges) / seconds);
      figures.add("tabulink.graphml.read.t1.mb", megabytes(path) / seconds);
    };
  }

  // The exchange formats of the network that Add Graph of T1 left, written
  // and read as convert does, on one thread, as the peers run.
  static std::string exchangeT1(const std::string& format) {
    return dataDir() + "/t1_tabulink." + (format == "edges" ? std::string("csv") : format);
  }

  CStep writeExchange(const std::string& format) {
    return [this, format](CFigures& figures) {
      if (!side_ || side().edgeCount() == 0) side().addGraph(tableT1().path);
      const COneThreadMemory oneThread;
      const double seconds = side().writeExchange(format, exchangeT1(format));
      figures.add("tabulink." + format + ".write.t1", static_cast<double>(side().edgeCount()) / seconds);
    };
  }

  CStep readExchange(const std::string& format) {
    return [this, format](CFigures& figures) {
      const std::string path = exchangeT1(format);
      if (warmFile(path) == 0) {
        side().addGraph(tableT1().path);
        side().writeExchange(format, path);
        warmFile(path);
      }
      const COneThreadMemory oneThread;
      std::int64_t edges = 0;
      const double seconds = CTabulinkSide::readExchange(format, path, edges);
      figures.add("tabulink." + format + ".read.t1", static_cast<double>(edges) / seconds);
    };
  }

  CStep countStartTags() {
    return [](CFigures& figures) {
      if (startTagCounter().empty()) return;
      const auto fields = runPeer({startTagCounter(), dynetmlT1()});
      if (fields) figures.add("expat.t1", fields->at("seconds"));
    };
  }

  // A new folder in the data folder for one step's files, so that every
  // file the step writes is a new one.
  static std::string newStepFolder(const std::string& name) {
    std::string folder = dataDir() + "/" + name + "-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) throw std::runtime_error("cannot make a folder in " + dataDir());
    return folder;
  }

  // `tabulink build` of a table, a graph step of its first two columns and
  // the network saved as DyNetML, run as a user runs it: the real program in
  // a new process, timed from its spawn to its exit. In the same step the
  // same commands in process (Add Graph, then Save Network to the disk, as
  // the program saves) and the program's start (`tabulink --version`, timed
  // the same way); their sum is the row's reference.
  CStep commandLineBuild(const std::string& name, const std::string& table) {
    return [=, this](CFigures& figures) {
      const std::string folder = newStepFolder("cli-" + name);
      side_.reset();
      warmFile(table);
      const double inProcess = side().addGraph(table) + side().saveNetwork(folder + "/in_process.xml");
      side_.reset();
      ::sync();
      const std::string program = TABULINK_PROGRAM;
      const auto start = timedProcessSeconds({program, "--version"}, folder + "/version");
      const auto build = timedProcessSeconds({program, "build", "--table", table, "--graph", "source,target",
                                              "--log-dir", folder, "-o", folder + "/command_line.xml"},
                                             folder + "/build");
      std::filesystem::remove_all(folder);
      if (!start || !build) return;
      figures.add("tabulink.cli." + name, *build);
      figures.add("tabulink.cli." + name + ".in_process", inProcess);
      figures.add("tabulink.cli." + name + ".start", *start);
      figures.add("tabulink.cli." + name + ".reference", inProcess + *start);
    };
  }

  // The overview `tabulink info` gives of T1-big's network, on the network
  // Add Graph left, beside the same figures from networkx on its graph of the
  // same table. Once both sides have run, their figures are checked against
  // each other: an overview that counts wrongly has no speed worth telling.
  CStep overviewT1Big() {
    return [this](CFigures& figures) {
      const CTableWorkload& big = tableT1Big();
      if (side().edgeCount() < big.rows / 2) side().addGraph(big.path);
      CNetworkOverview found;
      figures.add("tabulink.overview.t1big", side().overview(found));
      if (!found.graphs.empty()) tabulinkOverview_ = found.graphs.front();
      checkOverviews();
    };
  }

  CStep networkxOverview() {
    return [this](CFigures& figures) {
      const auto fields = runPythonPeer("networkx-overview", {tableT1Big().path});
      if (!fields) return;
      figures.add("networkx.overview.t1big", fields->at("seconds"));
      networkxOverview_ = *fields;
      checkOverviews();
    };
  }

  void checkOverviews() {
    if (!tabulinkOverview_ || !networkxOverview_) return;
    const CGraphOverview& ours = *tabulinkOverview_;
    const double topDegree = ours.highestDegree.empty() ? 0.0 : static_cast<double>(ours.highestDegree[0].degree);
    const std::pair<const char*, double> figures[] = {
        {"nodes", static_cast<double>(ours.nodes)},
        {"edges", static_cast<double>(ours.edges)},
        {"density", ours.density},
        {"selfloops", static_cast<double>(ours.selfLoops)},
        {"isolated", static_cast<double>(ours.isolatedNodes)},
        {"components", static_cast<double>(ours.components)},
        {"largest", static_cast<double>(ours.largestComponent)},
        {"top_degree", topDegree},
        {"weight_mean", ours.weightMean},
    };
    for (const auto& [name, value] : figures) {
      const auto theirs = networkxOverview_->find(name);
      if (theirs == networkxOverview_->end()) continue;
      if (std::fabs(value - theirs->second) > 1e-6 * std::max(1.0, std::fabs(theirs->second))) {
        std::fprintf(stderr, "overview of T1-big: %s is %.9g, networkx gives %.9g\n", name, value, theirs->second);
      }
    }
    tabulinkOverview_.reset();
    networkxOverview_.reset();
  }

  std::vector<CWork> plan() {
    const CTableWorkload& t1 = tableT1();
    const CTableWorkload& t2 = tableT2();
    const CTableWorkload& big = tableT1Big();
    std::vector<CWork> works;
    works.push_back({"t1",
                     {addGraph("t1", t1.path)},
                     {pythonPeer("igraph.tuplelist.t1", "igraph-tuplelist", {t1.path}),
                      pythonPeer("networkx.pandas.t1", "networkx-pandas", {t1.path})}});
    const std::string igraphGraphml = dataDir() + "/t1_igraph.graphml";
    const std::string networkxGraphml = dataDir() + "/t1_networkx.graphml";
    works.push_back({"save",
                     {saveNetwork(), writeGraphml()},
                     {pythonPeer("igraph.write.t1", "igraph-write-graphml", {t1.path, igraphGraphml}, true),
                      pythonPeer("networkx.write.t1", "networkx-write-graphml", {t1.path, networkxGraphml}, true)}});
    works.push_back(
        {"load",
         {loadNetwork(), readGraphml()},
         {pythonPeer("igraph.read.t1", "igraph-read-graphml", {igraphGraphml}, true),
          pythonPeer("networkx.read.t1", "networkx-read-graphml", {networkxGraphml}, true), countStartTags()}});
    {
      const std::string dir = dataDir();
      const std::string igraphNet = dir + "/t1_igraph.net";
      const std::string igraphGml = dir + "/t1_igraph.gml";
      const std::string networkxGexf = dir + "/t1_networkx.gexf";
      const std::string pandasEdges = dir + "/t1_pandas.csv";
      std::vector<CStep> ours;
      for (const char* format : {"pajek", "gml", "gexf", "edges"}) {
        ours.push_back(writeExchange(format));
        ours.push_back(readExchange(format));
      }
      works.push_back({"exchange",
                       ours,
                       {pythonPeer("igraph.pajek.write.t1", "igraph-write-pajek", {t1.path, igraphNet}, true),
                        pythonPeer("igraph.pajek.read.t1", "igraph-read-pajek", {igraphNet}, true),
                        pythonPeer("igraph.gml.write.t1", "igraph-write-gml", {t1.path, igraphGml}, true),
                        pythonPeer("igraph.gml.read.t1", "igraph-read-gml", {igraphGml}, true),
                        pythonPeer("networkx.gexf.write.t1", "networkx-write-gexf", {t1.path, networkxGexf}, true),
                        pythonPeer("networkx.gexf.read.t1", "networkx-read-gexf", {networkxGexf}, true),
                        pythonPeer("pandas.edges.write.t1", "pandas-write-edges", {t1.path, pandasEdges}, true),
                        pythonPeer("pandas.edges.read.t1", "pandas-read-edges", {pandasEdges}, true)}});
    }
    works.push_back({"dl", {readDl()}, {pythonPeer("igraph.dl.d1", "igraph-read-dl", {dlD1()})}});
    works.push_back(
        {"t2", {addGraph("t2", t2.path)}, {pythonPeer("igraph.tuplelist.t2", "igraph-tuplelist", {t2.path})}});
    works.push_back({"cli", {commandLineBuild("t1", t1.path), commandLineBuild("t2", t2.path)}, {}});
    works.push_back({"t1big",
                     {addGraph("t1big", big.path, true)},
                     {pythonPeer("igraph.tuplelist.t1big", "igraph-tuplelist", {big.path})}});
    works.push_back({"overview", {overviewT1Big()}, {networkxOverview()}});
    if (withPeers_) {
      bool measuredMemory = false;
      const std::string edgeList = edgeListT1Big();
      works.push_back({"t1big", {}, {[=](CFigures& figures) mutable {
                         // Memory does not vary from run to run: once is enough.
                         if (measuredMemory) return;
                         measuredMemory = true;
                         pythonPeer("igraph.ncol.t1big", "igraph-ncol-memory", {edgeList})(figures);
                       }}});
    }
    if (!withPeers_) {
      for (CWork& work : works) work.peers.clear();
    }
    // For profiling one work: a comma-separated list of keys.
    if (const char* only = std::getenv("TABULINK_COMPARE_ONLY"); only != nullptr && *only != '\0') {
      const std::string keys = "," + std::string(only) + ",";
      std::erase_if(works, [&](const CWork& work) { return keys.find("," + work.key + ",") == std::string::npos; });
    }
    return works;
  }

public:
  std::vector<CRowSpec> rows() {
    std::vector<CRowSpec> specs;
    // The table's rate and the ceiling of reading it on all cores.
    const auto ofTable = [](CRowSpec spec, const std::string& name) {
      spec.rateFigure = "tabulink.add." + name + ".rate";
      spec.ceilingFigure = "ceiling.all." + name;
      return spec;
    };
    const auto ofFile = [](CRowSpec spec, const std::string& rate) {
      spec.rateFigure = rate;
      spec.ceilingFigure = "ceiling.all.xml";
      return spec;
    };
    if (withPeers_) {
      specs.push_back(ofTable({"Add Graph, T1", "igraph Graph.TupleList(csv.reader)", "s", "tabulink.add.t1",
                               "igraph.tuplelist.t1", Kind::kFaster, "ratio >= 40", ratioAtLeast(40)},
                              "t1"));
      specs.push_back(ofTable({"Add Graph, T1", "networkx from_pandas_edgelist(read_csv)", "s", "tabulink.add.t1",
                               "networkx.pandas.t1", Kind::kFaster, "ratio >= 120", ratioAtLeast(120)},
                              "t1"));
      specs.push_back(ofTable({"Add Graph, T1-big", "igraph Graph.TupleList(csv.reader)", "s", "tabulink.add.t1big",
                               "igraph.tuplelist.t1big", Kind::kFaster, "ratio >= 60", ratioAtLeast(60)},
                              "t1big"));
      specs.push_back(ofTable({"Add Graph, T2 (hub)", "igraph Graph.TupleList(csv.reader)", "s", "tabulink.add.t2",
                               "igraph.tuplelist.t2", Kind::kFaster, "ratio >= 40", ratioAtLeast(40)},
                              "t2"));
      specs.push_back(ofFile({"Save Network, T1", "igraph write_graphml", "edges/s", "tabulink.save.t1",
                              "igraph.write.t1", Kind::kHigher, "ratio >= 20", ratioAtLeast(20)},
                             "tabulink.save.t1.mb"));
      specs.push_back({"Save Network, T1", "networkx write_graphml", "edges/s", "tabulink.save.t1", "networkx.write.t1",
                       Kind::kHigher, "", nullptr});
      specs.push_back(ofFile({"Load Network, T1", "igraph Read_GraphML", "edges/s", "tabulink.load.t1",
                              "igraph.read.t1", Kind::kHigher, "ratio >= 20", ratioAtLeast(20)},
                             "tabulink.load.t1.mb"));
      specs.push_back({"Load Network, T1", "networkx read_graphml", "edges/s", "tabulink.load.t1", "networkx.read.t1",
                       Kind::kHigher, "", nullptr});
      specs.push_back({"GraphML write, T1", "igraph write_graphml", "edges/s", "tabulink.graphml.write.t1",
                       "igraph.write.t1", Kind::kHigher, "ratio >= 4", ratioAtLeast(4)});
      specs.push_back({"GraphML read, T1", "igraph Read_GraphML", "edges/s", "tabulink.graphml.read.t1",
                       "igraph.read.t1", Kind::kHigher, "ratio >= 4", ratioAtLeast(4)});
      // Each exchange format, one thread, against the faster peer that
      // writes and reads it.
      for (const auto& [work, peer, ours, theirs] :
           {std::tuple{"Pajek write, T1", "igraph write_pajek", "pajek.write", "igraph.pajek.write"},
            std::tuple{"Pajek read, T1", "igraph Read_Pajek", "pajek.read", "igraph.pajek.read"},
            std::tuple{"GML write, T1", "igraph write_gml", "gml.write", "igraph.gml.write"},
            std::tuple{"GML read, T1", "igraph Read_GML", "gml.read", "igraph.gml.read"},
            std::tuple{"GEXF write, T1", "networkx write_gexf", "gexf.write", "networkx.gexf.write"},
            std::tuple{"GEXF read, T1", "networkx read_gexf", "gexf.read", "networkx.gexf.read"},
            std::tuple{"Edge tables write, T1", "pandas to_csv", "edges.write", "pandas.edges.write"},
            std::tuple{"Edge tables read, T1", "pandas read_csv", "edges.read", "pandas.edges.read"}}) {
        specs.push_back({work, peer, "edges/s", "tabulink." + std::string(ours) + ".t1", std::string(theirs) + ".t1",
                         Kind::kHigher, "ratio >= 4", ratioAtLeast(4)});
      }
      specs.push_back({"Load Network, T1 file", "expat counting start tags", "s", "tabulink.load.t1.seconds",
                       "expat.t1", Kind::kFaster, "ratio >= 6", ratioAtLeast(6)});
      specs.push_back({"DL EDGELIST1 read, D1", "igraph Read_DL", "s", "tabulink.dl.d1", "igraph.dl.d1", Kind::kFaster,
                       "ratio >= 5", ratioAtLeast(5)});
      specs.push_back({"Overview (info), T1-big", "networkx density, weakly connected components, degree...", "s",
                       "tabulink.overview.t1big", "networkx.overview.t1big", Kind::kFaster, "ratio >= 10",
                       ratioAtLeast(10)});
    } else {
      for (const auto& [work, name] : {std::pair{"Add Graph, T1", "t1"}, std::pair{"Add Graph, T1-big", "t1big"},
                                       std::pair{"Add Graph, T2 (hub)", "t2"}}) {
        specs.push_back({work, "read ceiling of the table", "MB/s", "tabulink.add." + std::string(name) + ".rate",
                         "ceiling." + std::string(name), Kind::kHigher, "", nullptr});
      }
      specs.push_back({"Overview (info), T1-big", "Add Graph of T1-big", "s", "tabulink.overview.t1big",
                       "tabulink.add.t1big", Kind::kFaster, "", nullptr});
    }
    // Each parallel figure against its own on one thread.
    const double threadsGoal = 0.6 * std::min(8U, CWorkerPool::process().threadCount());
    const std::string threadsText = "ratio >= " + number(threadsGoal);
    for (const auto& [work, name] : {std::pair{"Add Graph, T1", "t1"}, std::pair{"Add Graph, T1-big", "t1big"},
                                     std::pair{"Add Graph, T2 (hub)", "t2"}}) {
      specs.push_back({work, "itself on one thread", "s", "tabulink.add." + std::string(name),
                       "tabulink.add." + std::string(name) + ".one", Kind::kFaster, threadsText,
                       ratioAtLeast(threadsGoal)});
    }
    specs.push_back({"Save Network, T1", "itself on one thread", "edges/s", "tabulink.save.t1", "tabulink.save.t1.one",
                     Kind::kHigher, threadsText, ratioAtLeast(threadsGoal)});
    specs.push_back({"Load Network, T1", "itself on one thread", "edges/s", "tabulink.load.t1", "tabulink.load.t1.one",
                     Kind::kHigher, threadsText, ratioAtLeast(threadsGoal)});
    specs.push_back({"Growth, T1 to T1-big", "Tabulink on T1", "s", "tabulink.add.t1big", "tabulink.add.t1",
                     Kind::kGrowth, "ratio <= 12", [](double, double ratio) { return ratio <= 12; }});
    // The command line against the same commands in process plus the
    // program's start.
    for (const auto& [work, name] :
         {std::pair{"Command line build, T1", "t1"}, std::pair{"Command line build, T2 (hub)", "t2"}}) {
      specs.push_back({work, "in process + start", "s", "tabulink.cli." + std::string(name),
                       "tabulink.cli." + std::string(name) + ".reference", Kind::kFaster, "value <= 1.5 x reference",
                       ratioAtLeast(1 / 1.5)});
    }
    const auto memoryMet = [](double value, double) { return value <= 24; };
    if (withPeers_) {
      specs.push_back({"Memory kept after Add Graph, T1-big", "igraph Read_Ncol", "bytes/edge", "tabulink.memory.t1big",
                       "igraph.ncol.t1big.bytes", Kind::kFaster, "value <= 24", memoryMet});
    } else {
      figures_.add("bound.memory", 24);
      specs.push_back({"Memory kept after Add Graph, T1-big", "the bound of 24", "bytes/edge", "tabulink.memory.t1big",
                       "bound.memory", Kind::kFaster, "value <= 24", memoryMet});
    }
    // The floor that bounds each of Tabulink's figures, whatever it is set
    // against; growth is Tabulink against itself.
    const std::map<std::string, std::string> floorOf = {
        {"tabulink.add.t1", "floor.add.t1"},
        {"tabulink.add.t1.rate", "floor.add.t1"},
        {"tabulink.add.t1big", "floor.add.t1big"},
        {"tabulink.add.t1big.rate", "floor.add.t1big"},
        {"tabulink.add.t2", "floor.add.t2"},
        {"tabulink.add.t2.rate", "floor.add.t2"},
        {"tabulink.save.t1", "floor.save.t1"},
        {"tabulink.load.t1", "floor.load.t1"},
        {"tabulink.load.t1.seconds", "floor.load.t1"},
        {"tabulink.graphml.write.t1", "floor.graphml.write.t1"},
        {"tabulink.graphml.read.t1", "floor.graphml.read.t1"},
        {"tabulink.dl.d1", "floor.dl.d1"},
    };
    for (CRowSpec& spec : specs) {
      const auto found = floorOf.find(spec.valueFigure);
      if (found != floorOf.end() && spec.kind != Kind::kGrowth) spec.floorFigure = found->second;
    }
    return specs;
  }

private:
  bool withPeers_;
  CFigures figures_;
  CMachineFloors floors_;
  std::unique_ptr<CTabulinkSide> side_;
  // The two sides' overviews of T1-big in this run, until checked.
  std::optional<CGraphOverview> tabulinkOverview_;
  std::optional<std::map<std::string, double>> networkxOverview_;
};

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printTable(const std::vector<std::vector<std::string>>& table, int comparisons, const std::string& floors) {
  const std::vector<std::string> head{
      "Work",     "Reference", "Tabulink", "Reference figure", "Ratio", "Each comparison", "Of read ceiling",
      "Of floor", "Target",    "Met"};
  std::vector<std::size_t> widths(head.size());
  for (std::size_t c = 0; c < head.size(); ++c) {
    widths[c] = head[c].size();
    for (const auto& row : table) widths[c] = std::max(widths[c], row[c].size());
  }
  const std::string path = resultsFolder() + "/comparisons.md";
  std::FILE* markdown = std::fopen(path.c_str(), "wb");
  const auto line = [&](const std::vector<std::string>& cells) {
    std::string text = "|";
    for (std::size_t c = 0; c < cells.size(); ++c) {
      text += " " + cells[c] + std::string(widths[c] - cells[c].size(), ' ') + " |";
    }
    std::printf("%s\n", text.c_str());
    if (markdown != nullptr) std::fprintf(markdown, "%s\n", text.c_str());
  };
  const std::string machine = "Ran on " + std::to_string(std::thread::hardware_concurrency()) + " cores, " +
                              std::to_string(CWorkerPool::process().threadCount()) + " threads; " +
                              std::to_string(comparisons) + (comparisons == 1 ? " comparison" : " comparisons") +
                              ", each figure the median of them.";
  std::printf("\n%s\n%s\n", machine.c_str(), floors.c_str());
  if (markdown != nullptr) std::fprintf(markdown, "%s\n%s\n\n", machine.c_str(), floors.c_str());
  line(head);
  std::vector<std::string> rule;
  for (const std::size_t width : widths) rule.push_back(std::string(width, '-'));
  line(rule);
  for (const auto& row : table) line(row);
  if (markdown != nullptr) std::fclose(markdown);
  std::printf("(also in %s)\n", path.c_str());
}

// The table of every row: its figures the medians over the comparisons, its
// target judged on those, and each comparison's ratio beside them.
void report(const std::vector<CRowSpec>& specs, const std::vector<std::vector<std::optional<CRowResult>>>& all,
            const std::string& floors) {
  std::vector<std::vector<std::string>> table;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const CRowSpec& spec = specs[i];
    std::vector<double> values;
    std::vector<double> references;
    std::vector<double> ratios;
    std::vector<double> fractions;
    std::vector<double> multiples;
    std::string each;
    for (const auto& results : all) {
      if (!results[i]) continue;
      values.push_back(results[i]->value);
      references.push_back(results[i]->reference);
      ratios.push_back(results[i]->ratio);
      if (results[i]->ofCeiling) fractions.push_back(*results[i]->ofCeiling);
      if (results[i]->ofFloor) multiples.push_back(*results[i]->ofFloor);
      each += (each.empty() ? "" : ", ") + number(results[i]->ratio);
    }
    if (values.empty()) continue;
    const double value = medianOf(values);
    const double reference = medianOf(references);
    const double ratio = medianOf(ratios);
    const bool met = !spec.met || spec.met(value, ratio);
    std::string name = spec.work + " vs " + spec.reference + ", " + spec.unit;
    if (!spec.goal.empty()) name += " (goal: " + spec.goal + ")";
    addRow(name, value, spec.unit, reference, ratio);
    table.push_back({spec.work, spec.reference, number(value) + " " + spec.unit, number(reference) + " " + spec.unit,
                     number(ratio), each, fractions.empty() ? "-" : number(medianOf(fractions)),
                     multiples.empty() ? "-" : number(medianOf(multiples)), spec.goal.empty() ? "-" : spec.goal,
                     spec.goal.empty() ? "-"
                     : met             ? "yes"
                                       : "NO"});
  }
  printTable(table, static_cast<int>(all.size()), floors);
}

// How many full comparisons to run: $TABULINK_BENCH_COMPARISONS, 1 unless set.
int comparisonCount() {
  const char* count = std::getenv("TABULINK_BENCH_COMPARISONS");
  return count != nullptr ? std::max(1, std::atoi(count)) : 1;
}

int runCount() {
  const char* runs = std::getenv("TABULINK_BENCH_RUNS");
  const int count = runs != nullptr ? std::atoi(runs) : 3;
  return std::max(count, 3);
}

const bool registered = onSummary([] {
  const bool withPeers = peersRequested() && pythonPeersAvailable();
  if (peersRequested() && !withPeers) std::fprintf(stderr, "comparisons skipped: the peers are missing\n");
  std::vector<CRowSpec> specs;
  std::vector<std::vector<std::optional<CRowResult>>> all;
  std::vector<double> fresh;
  std::vector<double> warm;
  std::vector<double> file;
  const int count = comparisonCount();
  for (int c = 0; c < count; ++c) {
    if (count > 1) std::printf("comparison %d of %d\n", c + 1, count);
    CComparisons comparisons(withPeers);
    comparisons.run(runCount());
    specs = comparisons.rows();
    all.push_back(comparisons.results(specs));
    fresh.push_back(comparisons.floorRate("fresh"));
    warm.push_back(comparisons.floorRate("warm"));
    file.push_back(comparisons.floorRate("file"));
    comparisons.writeRuns(resultsFolder() + (c == 0 ? "/runs.tsv" : "/runs-" + std::to_string(c + 1) + ".tsv"));
  }
  const std::string floors = "Floors (GB/s): fresh memory " + number(medianOf(fresh)) + ", warm memory " +
                             number(medianOf(warm)) + ", one new file " + number(medianOf(file)) +
                             "; the read ceiling is each file's own.";
  report(specs, all, floors);
});

}  // namespace
