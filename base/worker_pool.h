#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Threads for work that scales with its input: a table cut into pieces, a
// file cut at element starts, a network written graph by graph. A pool holds
// its helper threads for its whole life; the thread that hands it work takes
// part in it, so that a pool of one thread is the plain loop on the caller and
// a task that hands out work of its own cannot wait for a thread it occupies.
//
//   void convert(const CFile& file, std::ostream& out, CWorkerPool& pool) {
//     pool.run(pieces, [&](std::size_t i) { parse(piece[i]); });
//     pool.produceInOrder<std::string>(
//         graphs, [&](std::size_t i) { return format(graph[i]); },
//         [&](std::size_t, std::string& text) { out << text; });
//   }
//
// Code that uses a pool is given it: only a program's top (its main(), the
// command line's command runner, the window, a benchmark or fuzz driver)
// takes the process's pool and hands it down, so that a test picks the
// threads of each call.
//
// Tasks are handed out in ascending index order. When tasks throw, the
// exception of the lowest index is the one raised, after every task that
// started has ended; tasks not started by then are not started. So a failure
// is that of the first failing piece, whatever the number of threads.

// The most threads a pool is sized to: beyond it the pieces of a file of a
// few hundred megabytes grow too small to pay for their threads.
inline constexpr unsigned kMaxWorkerThreads = 16;

// The number of threads that a TABULINK_THREADS of `setting` gives on a
// machine of `hardware` threads (0 when unknown). Unset or empty: `hardware`,
// between 1 and kMaxWorkerThreads. A positive number: that number, at most
// kMaxWorkerThreads, with a `warning` when it asked for more. Anything else:
// 1, and `warning` says why (otherwise it is left empty).
unsigned threadCountFor(const char* setting, unsigned hardware, std::string& warning);

// The processors a cgroup's "cpu.max" line ("QUOTA PERIOD") lets a group
// use, rounded up; 0 for "max" or a line that is not of that form.
unsigned processorsOfQuota(std::string_view cpuMax);
// The processors this process may run on: those of its affinity mask, or
// fewer when a cgroup v2 CPU quota of its group (or one above) allows less;
// 0 when unknown.
unsigned usableProcessors();

// threadCountFor of the process's TABULINK_THREADS and usableProcessors(),
// decided once; its warning goes to standard error that one time.
unsigned configuredThreadCount();

class CWorkerPool {
public:
  // A pool of `threads` threads, the caller's included (0 counts as 1). Its
  // helpers start when it is first given work of more than one task; a system
  // that refuses a thread leaves the pool with fewer.
  explicit CWorkerPool(unsigned threads);
  // Ends the helpers. No work may be running.
  ~CWorkerPool();
  CWorkerPool(const CWorkerPool&) = delete;
  CWorkerPool& operator=(const CWorkerPool&) = delete;

  // The process's pool of configuredThreadCount() threads, for a program's
  // top alone, which hands it to what it runs; made at the first call.
  static CWorkerPool& process();
  // A pool of one thread, the caller's: its work is the plain loop, and it
  // holds nothing that callers on several threads would share. For callers
  // that give no pool.
  static CWorkerPool& callerOnly();

  // Threads the work is shared among, the caller's included.
  unsigned threadCount() const noexcept { return threads_; }

  // Calls task(i) for every i in [0, count) and returns once all have ended.
  // With one thread, or one task, the tasks run in order on the caller.
  void run(std::size_t count, const std::function<void(std::size_t)>& task);

  // Calls task(begin, end) over ranges that cover [0, size) in order, each of
  // at least `grain` items (the last may be shorter), a few per thread.
  void forRanges(std::size_t size, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& task);

  // Produces `count` results in parallel and hands them to `consume` on the
  // caller, in index order: produce(i) -> Result on any thread, at most
  // `ahead` results waiting to be consumed (0: twice the threads);
  // consume(i, result) on the calling thread. A produce(i) that throws is
  // raised when consume would get result i, after results 0 .. i - 1 were
  // consumed; one that consume raises ends the work at once. With one thread
  // this is produce(0), consume(0), produce(1), ... on the caller.
  template <typename Result, typename Produce, typename Consume>
  void produceInOrder(std::size_t count, Produce&& produce, Consume&& consume, std::size_t ahead = 0);

private:
  struct CJob;

  void runOrdered(std::size_t count, std::size_t ahead, const std::function<void(std::size_t)>& produce,
                  const std::function<void(std::size_t)>& consume);
  void startHelpers();
  void helperLoop();
  // A task of `job` that may start now, claimed; nullopt when none may.
  static std::optional<std::size_t> claim(CJob& job) noexcept;
  // Runs task `index` of `job` (claimed) without the lock and books its end.
  void perform(CJob& job, std::size_t index, std::unique_lock<std::mutex>& lock);
  // Waits for the started tasks of `job` to end and takes it off the list.
  void finish(CJob& job, std::unique_lock<std::mutex>& lock);
  // Books that `tasks` more may be claimable now, for the helpers; under the
  // lock.
  void announceWork(std::size_t tasks);
  // Waits under `lock` until `ready()`, which `woken` and `serial` announce
  // a change of; watching `serial` a while first, since a thread put to
  // sleep takes long to wake.
  // A template, so that a helper's wait allocates nothing: a failure there
  // would have no caller to go to.
  template <typename Ready>
  static void await(std::unique_lock<std::mutex>& lock, const std::atomic<std::uint64_t>& serial,
                    std::condition_variable& woken, const Ready& ready);

  const unsigned threads_;
  std::mutex mutex_;
  std::condition_variable workChanged_;  // a job came or a window moved: helpers wait for it
  std::condition_variable taskEnded_;    // callers wait for it
  // Bumped with each of those, under the lock, for threads that spin
  // before they sleep.
  std::atomic<std::uint64_t> workSerial_{0};
  std::atomic<std::uint64_t> endSerial_{0};
  std::vector<CJob*> jobs_;  // oldest first
  std::vector<std::thread> helpers_;
  bool helpersStarted_ = false;
  bool stopping_ = false;
};

template <typename Result, typename Produce, typename Consume>
void CWorkerPool::produceInOrder(std::size_t count, Produce&& produce, Consume&& consume, std::size_t ahead) {
  if (threads_ <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      Result result = produce(i);
      consume(i, result);
    }
    return;
  }
  if (ahead == 0) ahead = 2 * std::size_t{threads_};
  // Result i waits in place i % ahead: it may be produced only once result
  // i - ahead has been consumed and its slot emptied.
  std::vector<std::optional<Result>> waiting(ahead);
  runOrdered(
      count, ahead, [&](std::size_t i) { waiting[i % ahead].emplace(produce(i)); },
      [&](std::size_t i) {
        std::optional<Result>& slot = waiting[i % ahead];
        consume(i, *slot);
        slot.reset();
      });
}
