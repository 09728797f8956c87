#include "base/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "base/file_system.h"

struct CWorkerPool::CJob {
  const std::function<void(std::size_t)>* task = nullptr;
  std::size_t count = 0;
  std::size_t next = 0;     // the first task not yet claimed
  std::size_t running = 0;  // tasks claimed and not yet ended
  // Ordered work only: a task may be claimed while it is below `window`, and
  // `ended[i]` says task i has ended.
  std::size_t window = std::numeric_limits<std::size_t>::max();
  std::vector<unsigned char>* ended = nullptr;
  bool stopped = false;  // no further task is claimed
  std::size_t failedIndex = std::numeric_limits<std::size_t>::max();
  std::exception_ptr failure;  // of the lowest failed index
};

namespace {

// How long a thread out of work watches for more before it sleeps. A sleeping
// thread of a virtual machine took up to a millisecond to wake here, as long
// as a pass of the radix sort over a million edges on all threads, and Add
// Graph of a large table hands out work dozens of times.
constexpr std::chrono::microseconds kSpinBeforeSleep{500};

// Whether `serial` moved on from `seen` before `deadline`, watched without
// a lock.
bool changesBefore(const std::atomic<std::uint64_t>& serial, std::uint64_t seen,
                   std::chrono::steady_clock::time_point deadline) noexcept {
  for (unsigned round = 0;; ++round) {
    if (serial.load(std::memory_order_acquire) != seen) return true;
    if (round % 64 == 63 && std::chrono::steady_clock::now() >= deadline) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }
}

}  // namespace

unsigned threadCountFor(const char* setting, unsigned hardware, std::string& warning) {
  warning.clear();
  if (setting == nullptr || *setting == '\0') return std::clamp(hardware, 1U, kMaxWorkerThreads);
  unsigned long value = 0;
  bool number = true;
  bool above = false;
  for (const char* c = setting; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') {
      number = false;
      break;
    }
    value = value * 10 + static_cast<unsigned long>(*c - '0');
    if (value > kMaxWorkerThreads) {
      above = true;
      value = kMaxWorkerThreads + 1;  // stays above whatever digits follow
    }
  }
  if (!number || value == 0) {
    warning = "Tabulink: TABULINK_THREADS=\"" + std::string(setting) +
              "\" is not a positive number of threads; running on one thread.";
    return 1;
  }
  if (above) {
    warning = "Tabulink: TABULINK_THREADS=\"" + std::string(setting) + "\" is more than the " +
              std::to_string(kMaxWorkerThreads) + " threads a pool uses; running on " +
              std::to_string(kMaxWorkerThreads) + ".";
    return kMaxWorkerThreads;
  }
  return static_cast<unsigned>(value);
}

unsigned processorsOfQuota(std::string_view cpuMax) {
  const std::size_t blank = cpuMax.find(' ');
  if (blank == std::string_view::npos) return 0;
  unsigned long long quota = 0;
  unsigned long long period = 0;
  const std::string_view quotaText = cpuMax.substr(0, blank);
  std::string_view periodText = cpuMax.substr(blank + 1);
  while (!periodText.empty() && (periodText.back() == '\n' || periodText.back() == ' ')) periodText.remove_suffix(1);
  const auto q = std::from_chars(quotaText.data(), quotaText.data() + quotaText.size(), quota);
  const auto p = std::from_chars(periodText.data(), periodText.data() + periodText.size(), period);
  if (q.ec != std::errc() || q.ptr != quotaText.data() + quotaText.size() || p.ec != std::errc() ||
      p.ptr != periodText.data() + periodText.size() || period == 0 || quota == 0) {
    return 0;  // "max": no quota
  }
  const unsigned long long processors = (quota + period - 1) / period;
  return static_cast<unsigned>(std::min<unsigned long long>(processors, 1U << 16));
}

#ifdef __linux__
// The first bytes of a small file the system keeps about this process; empty
// when it cannot be read. Read from the system's own files, never a test's
// failing disk: the count of threads is taken once, for the whole process.
std::string systemFileStart(const std::string& path) {
  IFileSystem& files = posixFileSystem();
  const int file = files.openForReading(path);
  if (file < 0) return {};
  std::string text(std::size_t{64} << 10, '\0');
  std::size_t done = 0;
  std::int64_t count = 0;
  while (done < text.size() && (count = files.read(file, text.data() + done, text.size() - done)) > 0) {
    done += static_cast<std::size_t>(count);
  }
  files.close(file);
  text.resize(count < 0 ? 0 : done);
  return text;
}

// The first line of `text`, without its line feed.
std::string_view firstLine(std::string_view text) { return text.substr(0, text.find('\n')); }
#endif

unsigned usableProcessors() {
  unsigned count = std::thread::hardware_concurrency();
#ifdef __linux__
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    count = static_cast<unsigned>(CPU_COUNT(&allowed));
  }
  // A cgroup v2 quota of the process's group or of any group above it.
  const std::string groups = systemFileStart("/proc/self/cgroup");
  for (std::string_view rest = groups; !rest.empty();) {
    const std::string_view line = firstLine(rest);
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    if (!line.starts_with("0::")) continue;
    std::string group(line.substr(3));
    while (true) {
      const std::string cpuMax =
          systemFileStart("/sys/fs/cgroup" + (group == "/" ? std::string() : group) + "/cpu.max");
      if (!cpuMax.empty()) {
        const unsigned quota = processorsOfQuota(firstLine(cpuMax));
        if (quota != 0 && (count == 0 || quota < count)) count = quota;
      }
      if (group.empty() || group == "/") break;
      const std::size_t slash = group.rfind('/');
      group = slash == 0 || slash == std::string::npos ? "/" : group.substr(0, slash);
    }
  }
#endif
  return count;
}

unsigned configuredThreadCount() {
  static const unsigned count = [] {
    std::string warning;
    const unsigned threads = threadCountFor(std::getenv("TABULINK_THREADS"), usableProcessors(), warning);
    if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
    return threads;
  }();
  return count;
}

CWorkerPool::CWorkerPool(unsigned threads) : threads_(std::max(threads, 1U)) {}

CWorkerPool::~CWorkerPool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    announceWork(threads_);
  }
  for (std::thread& helper : helpers_) helper.join();
}

CWorkerPool& CWorkerPool::process() {
  static CWorkerPool pool(configuredThreadCount());
  return pool;
}

CWorkerPool& CWorkerPool::callerOnly() {
  static CWorkerPool pool(1);
  return pool;
}

void CWorkerPool::startHelpers() {
  // Under the lock: the first work of several callers starts them once.
  if (helpersStarted_) return;
  helpersStarted_ = true;
  helpers_.reserve(threads_ - 1);
  for (unsigned i = 1; i < threads_; ++i) {
    try {
      helpers_.emplace_back([this] { helperLoop(); });
    } catch (...) {
      break;  // no thread to be had: the others, and the caller, do the work
    }
  }
}

std::optional<std::size_t> CWorkerPool::claim(CJob& job) noexcept {
  if (job.stopped || job.next >= job.count || job.next >= job.window) return std::nullopt;
  ++job.running;
  return job.next++;
}

template <typename Ready>
void CWorkerPool::await(std::unique_lock<std::mutex>& lock, const std::atomic<std::uint64_t>& serial,
                        std::condition_variable& woken, const Ready& ready) {
  const auto deadline = std::chrono::steady_clock::now() + kSpinBeforeSleep;
  // ready() is asked again only after it said no: a helper's claims a task
  // when it says yes.
  while (!ready()) {
    const std::uint64_t seen = serial.load(std::memory_order_relaxed);
    lock.unlock();
    const bool changed = changesBefore(serial, seen, deadline);
    lock.lock();
    if (!changed) return woken.wait(lock, ready);
  }
}

void CWorkerPool::perform(CJob& job, std::size_t index, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  std::exception_ptr failure;
  try {
    (*job.task)(index);
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  if (failure) {
    job.stopped = true;
    if (index < job.failedIndex) {
      job.failedIndex = index;
      job.failure = failure;
    }
  }
  if (job.ended != nullptr) (*job.ended)[index] = 1;
  --job.running;
  endSerial_.fetch_add(1, std::memory_order_release);
  taskEnded_.notify_all();
}

void CWorkerPool::finish(CJob& job, std::unique_lock<std::mutex>& lock) {
  job.stopped = true;
  await(lock, endSerial_, taskEnded_, [&] { return job.running == 0; });
  std::erase(jobs_, &job);
}

void CWorkerPool::announceWork(std::size_t tasks) {
  // Helpers still watching see the serial move; of those asleep, as many
  // are woken as there are tasks for them, as a woken thread that finds
  // nothing to do costs the machine a switch for nothing.
  workSerial_.fetch_add(1, std::memory_order_release);
  if (tasks + 1 >= threads_) {
    workChanged_.notify_all();
  } else {
    for (std::size_t i = 0; i < tasks; ++i) workChanged_.notify_one();
  }
}

void CWorkerPool::helperLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    CJob* job = nullptr;
    std::optional<std::size_t> index;
    const auto found = [&] {
      if (stopping_) return true;
      for (CJob* candidate : jobs_) {
        if ((index = claim(*candidate))) {
          job = candidate;
          return true;
        }
      }
      return false;
    };
    await(lock, workSerial_, workChanged_, found);
    if (job == nullptr) return;  // stopping
    perform(*job, *index, lock);
  }
}

void CWorkerPool::run(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (threads_ <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  CJob job;
  job.task = &task;
  job.count = count;
  std::unique_lock<std::mutex> lock(mutex_);
  startHelpers();
  jobs_.push_back(&job);
  announceWork(count - 1);  // the caller takes one
  while (const std::optional<std::size_t> index = claim(job)) perform(job, *index, lock);
  finish(job, lock);
  if (job.failure) std::rethrow_exception(job.failure);
}

void CWorkerPool::forRanges(std::size_t size, std::size_t grain,
                            const std::function<void(std::size_t, std::size_t)>& task) {
  if (size == 0) return;
  // A few ranges per thread, so that one slow range does not hold up the end.
  const std::size_t wanted = 4 * std::size_t{threads_};
  const std::size_t length = std::max({grain, std::size_t{1}, (size + wanted - 1) / wanted});
  const std::size_t ranges = (size + length - 1) / length;
  run(ranges, [&](std::size_t i) { task(i * length, std::min(size, (i + 1) * length)); });
}

void CWorkerPool::runOrdered(std::size_t count, std::size_t ahead, const std::function<void(std::size_t)>& produce,
                             const std::function<void(std::size_t)>& consume) {
  std::vector<unsigned char> ended(count, 0);
  CJob job;
  job.task = &produce;
  job.count = count;
  job.window = ahead;
  job.ended = &ended;
  std::unique_lock<std::mutex> lock(mutex_);
  startHelpers();
  jobs_.push_back(&job);
  announceWork(std::min(count, ahead) - 1);
  for (std::size_t i = 0; i < count; ++i) {
    // Until result i is there the caller produces it, when no thread has
    // taken it yet, or waits: a result further ahead would keep it from
    // consuming for as long as that one takes.
    while (ended[i] == 0) {
      if (const std::optional<std::size_t> index = job.next <= i ? claim(job) : std::nullopt) {
        perform(job, *index, lock);
      } else {
        await(lock, endSerial_, taskEnded_, [&] { return ended[i] != 0; });
      }
    }
    if (job.failedIndex == i) {
      finish(job, lock);
      std::rethrow_exception(job.failure);
    }
    lock.unlock();
    try {
      consume(i);
    } catch (...) {
      lock.lock();
      finish(job, lock);
      throw;
    }
    lock.lock();
    job.window = i + 1 + ahead;
    announceWork(1);
  }
  finish(job, lock);
}
