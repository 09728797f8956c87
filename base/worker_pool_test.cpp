/*
 * These tests run the sizing functions on fixed inputs and the pool on real threads. Most pool
 * tests repeat one set of expectations over kThreadCounts, so that the plain loop of a single
 * thread and the shared path must agree. State that several tasks touch is atomic or under a
 * mutex, while plain variables appear only where the pool promises to stay on the calling thread.
 * Some tasks spin until others have arrived, which proves that they overlapped; when the pool lets
 * such a test down, it hangs instead of failing an expectation.
 */
#include "base/worker_pool.h"

#include <atomic>
#include <chrono>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/test_support.h"

namespace {

// One thread takes the plain loop on the caller, and 16 equals kMaxWorkerThreads.
constexpr unsigned kThreadCounts[] = {1, 2, 3, 8, 16};

}  // namespace

TEST(WorkerPool, ThreadSettingGivesTheCountOrOneThreadWithAWarning) {
  struct Case {
    const char* setting;
    unsigned hardware;
    unsigned threads;
    bool warns;
  };
  // An explicit number is not bound by the hardware: "3" on a machine of one thread gives 3. The
  // twelve-digit setting does not fit a 32-bit unsigned, so it has to end at the cap of 16 and not
  // at a wrapped value. Signs, leading spaces and trailing characters all fall back to one thread
  // with a warning.
  const Case cases[] = {
      {nullptr, 8, 8, false}, {"", 8, 8, false},        {nullptr, 0, 1, false},
      {nullptr, 1, 1, false}, {nullptr, 64, 16, false}, {"1", 8, 1, false},
      {"3", 1, 3, false},     {"16", 4, 16, false},     {"999999999999", 4, 16, true},
      {"0", 8, 1, true},      {"-2", 8, 1, true},       {"two", 8, 1, true},
      {"4x", 8, 1, true},     {" 4", 8, 1, true},       {"1.5", 8, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting == nullptr ? "(unset)" : c.setting);
    // Starts non-empty, so that the cases without a warning also prove that the function clears
    // the string.
    std::string warning = "left over";
    EXPECT_EQ(threadCountFor(c.setting, c.hardware, warning), c.threads);
    EXPECT_EQ(!warning.empty(), c.warns);
  }
  std::string warning;
  threadCountFor("abc", 8, warning);
  EXPECT_EQ(warning, "Tabulink: TABULINK_THREADS=\"abc\" is not a positive number of threads; running on one thread.");
  // One past the cap; the table above has "16" itself passing without a warning.
  EXPECT_EQ(threadCountFor("17", 8, warning), 16u);
  EXPECT_EQ(warning, "Tabulink: TABULINK_THREADS=\"17\" is more than the 16 threads a pool uses; running on 16.");
}

// A cgroup's quota in processors, rounded up; none for "max" or a line of
// another form.
TEST(WorkerPool, CpuQuotaGivesItsProcessors) {
  // 150000 / 100000 is 1.5 and rounds up to 2, and 50000 / 100000 is 0.5 and rounds up to 1. A
  // period of 0 has to give 0 and must not be divided by.
  const std::pair<const char*, unsigned> cases[] = {
      {"max 100000", 0}, {"200000 100000", 2}, {"150000 100000\n", 2}, {"50000 100000", 1},
      {"100000", 0},     {"x 100000", 0},      {"100000 0", 0},        {"", 0},
  };
  for (const auto& [line, processors] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(processorsOfQuota(line), processors);
  }
  // Needs a machine whose processors can be determined: the 0 that stands for unknown fails here.
  EXPECT_GE(usableProcessors(), 1u);
}

TEST(WorkerPool, RunCallsEveryTaskOnceOnEveryThreadCount) {
  for (const unsigned threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    CWorkerPool pool(threads);
    EXPECT_EQ(pool.threadCount(), threads);
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{1000}}) {
      // Sized at construction because atomics can be neither copied nor moved, which growing the
      // vector would require.
      std::vector<std::atomic<int>> calls(count);
      pool.run(count, [&](std::size_t i) { ++calls[i]; });
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << i;
    }
  }
}

TEST(WorkerPool, OneThreadRunsTheTasksInOrderOnTheCaller) {
  CWorkerPool pool(1);
  // Neither this vector nor the flag below is guarded, which is sound only while every task stays
  // on the caller.
  std::vector<std::size_t> order;
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  pool.run(50, [&](std::size_t i) {
    order.push_back(i);
    elsewhere |= std::this_thread::get_id() != caller;
  });
  std::vector<std::size_t> expected(50);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(elsewhere);
}

TEST(WorkerPool, SeveralThreadsShareTheWork) {
  CWorkerPool pool(4);
  std::mutex mutex;
  std::set<std::thread::id> seen;
  std::atomic<int> waiting{0};
  // Each of the first tasks holds on until four threads are in at once.
  pool.run(4, [&](std::size_t) {
    {
      // Released before the wait below; a task that spun while holding it would keep the others
      // from ever being counted.
      const std::lock_guard<std::mutex> lock(mutex);
      seen.insert(std::this_thread::get_id());
    }
    ++waiting;
    while (waiting.load() < 4) std::this_thread::yield();
  });
  EXPECT_EQ(seen.size(), 4u);
}

TEST(WorkerPool, TheLowestFailingTaskIsRaisedAndLaterOnesDoNotStart) {
  for (const unsigned threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    CWorkerPool pool(threads);
    std::atomic<std::size_t> started{0};
    std::atomic<bool> thrown{false};
    EXPECT_NSP(pool.run(200,
                        [&](std::size_t i) {
                          ++started;
                          // With several threads 38 may throw before 37 does, yet 37 must be the
                          // one raised. Since indices are handed out in ascending order, 37 has
                          // been started by the time 38 is.
                          if (i == 37 || i == 38 || i == 150) {
                            // Set just before the throw, so a task that sees it may still be ahead
                            // of the pool's own record of the failure; the sleep below covers that
                            // gap.
                            thrown = true;
                            throw nsp_exception("task " + std::to_string(i));
                          }
                          // Tasks after the failure linger, so that the pool
                          // has booked it before they end.
                          if (i > 38) {
                            while (!thrown.load()) std::this_thread::yield();
                            std::this_thread::sleep_for(std::chrono::milliseconds(5));
                          }
                        }),
               "task 37");
    // Every task before the first failure ran; beyond the tasks in flight
    // when it came, no other started.
    EXPECT_GE(started.load(), 38u);
    // Tasks 0 to 38 make 39, and two more per thread allow for those in flight: at most 55 with 8
    // threads. One thread stops after 38 tasks, 0 to 37.
    EXPECT_LE(started.load(), 39u + 2 * threads);
    // The pool takes work again after a failure.
    std::atomic<int> sum{0};
    pool.run(10, [&](std::size_t i) { sum += static_cast<int>(i); });
    EXPECT_EQ(sum.load(), 45);
  }
}

TEST(WorkerPool, ForRangesCoversEveryItemOnceInRangesOfAtLeastTheGrain) {
  for (const unsigned threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    CWorkerPool pool(threads);
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{999}, std::size_t{100000}}) {
      std::vector<std::atomic<int>> items(size);
      std::atomic<bool> tooShort{false};
      pool.forRanges(size, 100, [&](std::size_t begin, std::size_t end) {
        // Only the range that ends at `size` may be short, as with size 1, which is below the
        // grain altogether.
        if (end - begin < 100 && end != size) tooShort = true;
        for (std::size_t i = begin; i < end; ++i) ++items[i];
      });
      for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(items[i].load(), 1) << i;
      EXPECT_FALSE(tooShort.load());
    }
  }
}

TEST(WorkerPool, ProduceInOrderConsumesEveryResultInOrderOnTheCaller) {
  for (const unsigned threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    CWorkerPool pool(threads);
    // 0 selects twice the threads, and 1 leaves a single slot, so each result must be consumed
    // before the next is produced.
    for (const std::size_t ahead : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
      const std::thread::id caller = std::this_thread::get_id();
      std::vector<std::string> consumed;
      bool elsewhere = false;
      pool.produceInOrder<std::string>(
          300, [](std::size_t i) { return std::string(i % 7, 'x') + std::to_string(i); },
          [&](std::size_t i, std::string& text) {
            EXPECT_EQ(i, consumed.size());
            elsewhere |= std::this_thread::get_id() != caller;
            // Moving the text out is allowed, since the slot is emptied right after consume
            // returns.
            consumed.push_back(std::move(text));
          },
          ahead);
      ASSERT_EQ(consumed.size(), 300u);
      for (std::size_t i = 0; i < consumed.size(); ++i) {
        EXPECT_EQ(consumed[i], std::string(i % 7, 'x') + std::to_string(i));
      }
      EXPECT_FALSE(elsewhere);
    }
  }
}

TEST(WorkerPool, ProduceInOrderKeepsAtMostAheadResultsWaiting) {
  CWorkerPool pool(8);
  std::atomic<std::size_t> produced{0};
  std::size_t consumed = 0;
  std::size_t mostWaiting = 0;
  pool.produceInOrder<int>(
      500,
      [&](std::size_t i) {
        ++produced;
        return static_cast<int>(i);
      },
      [&](std::size_t, int&) {
        ++consumed;
        // Cannot wrap below zero, as a result is counted in `produced` before it can be consumed.
        // While result i is being consumed its slot is still taken, so production reaches i + 3 at
        // most.
        mostWaiting = std::max(mostWaiting, produced.load() - consumed);
      },
      4);
  EXPECT_LE(mostWaiting, 4u);
}

TEST(WorkerPool, ProduceInOrderRaisesTheFirstFailureAfterTheResultsBeforeIt) {
  for (const unsigned threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    CWorkerPool pool(threads);
    std::vector<std::size_t> consumed;
    EXPECT_NSP(pool.produceInOrder<std::size_t>(
                   100,
                   [](std::size_t i) {
                     // Piece 44 may fail while earlier results are still waiting; its exception
                     // must not displace that of 41 or cut short the consuming of 0 to 40.
                     if (i == 41 || i == 44) throw nsp_exception("piece " + std::to_string(i));
                     return i;
                   },
                   [&](std::size_t, std::size_t& i) { consumed.push_back(i); }),
               "piece 41");
    ASSERT_EQ(consumed.size(), 41u);
    EXPECT_EQ(consumed.back(), 40u);
  }
}

TEST(WorkerPool, AFailingConsumeEndsTheWork) {
  for (const unsigned threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    CWorkerPool pool(threads);
    std::atomic<std::size_t> produced{0};
    EXPECT_THROW(pool.produceInOrder<std::size_t>(
                     1000,
                     [&](std::size_t i) {
                       ++produced;
                       return i;
                     },
                     [](std::size_t i, std::size_t&) {
                       if (i == 10) throw std::runtime_error("consume");
                     },
                     4),
                 std::runtime_error);
    // Consuming result 10 fails with 0 to 9 consumed, so the window of 4 lets production reach
    // index 13, which is 14 results; the bound leaves one to spare.
    EXPECT_LE(produced.load(), 15u);
  }
}

TEST(WorkerPool, TasksMayHandOutWorkOfTheirOwn) {
  CWorkerPool pool(3);
  std::atomic<int> inner{0};
  // Six outer tasks on three threads can occupy the whole pool. The inner runs still end because
  // each calling thread works on its own tasks, giving 6 * 20 = 120.
  pool.run(6, [&](std::size_t) { pool.run(20, [&](std::size_t) { ++inner; }); });
  EXPECT_EQ(inner.load(), 120);
}

// Helpers that went to sleep are woken for as many tasks as a round holds:
// tasks that each wait for all the others end only when every one of them
// found a thread, round after round, with pauses long enough to sleep in.
TEST(WorkerPool, ARoundAfterAPauseFindsAThreadForEachTask) {
  for (const unsigned threads : {2U, 4U, 7U}) {
    CWorkerPool pool(threads);
    // Two tasks on a larger pool need only some of the helpers; as many tasks as threads need
    // every helper and the caller.
    for (const std::size_t tasks : {std::size_t{2}, std::size_t{threads}}) {
      for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        std::atomic<std::size_t> arrived{0};
        pool.run(tasks, [&](std::size_t) {
          ++arrived;
          while (arrived.load() < tasks) std::this_thread::yield();
        });
        EXPECT_EQ(arrived.load(), tasks) << threads << " threads, " << tasks << " tasks";
      }
    }
  }
}

TEST(WorkerPool, SeveralCallersAtOnce) {
  CWorkerPool pool(4);
  std::atomic<long> total{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < 3; ++c) {
    callers.emplace_back([&] {
      // Each round adds 0 + ... + 49 = 1225, so three callers of 20 rounds reach 73500.
      for (int round = 0; round < 20; ++round) pool.run(50, [&](std::size_t i) { total += static_cast<long>(i); });
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(total.load(), 3L * 20 * (49 * 50 / 2));
}

TEST(WorkerPool, TheProcessHasOnePoolOfTheConfiguredThreads) {
  CWorkerPool& process = CWorkerPool::process();
  EXPECT_EQ(process.threadCount(), configuredThreadCount());
  EXPECT_EQ(&CWorkerPool::process(), &process);
  EXPECT_EQ(CWorkerPool::callerOnly().threadCount(), 1u);
  // The two stay distinct even where the process's pool is configured to one thread.
  EXPECT_NE(&CWorkerPool::callerOnly(), &process);
}
