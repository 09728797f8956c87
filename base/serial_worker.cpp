/*
 * Runs jobs on one thread, fed through a bounded queue. While that thread exists, one mutex guards
 * the queue, the flags and the failure, and one condition variable carries news both ways: jobs to
 * the worker, room and completion to the caller.
 */
#include "base/serial_worker.h"

#include <system_error>
#include <utility>

CSerialWorker::CSerialWorker(std::size_t waiting) : waiting_(waiting) {
  try {
    thread_ = std::thread([this] { runJobs(); });
  } catch (const std::system_error&) {
    // The jobs run on the caller.
  }
}

CSerialWorker::~CSerialWorker() {
  try {
    finish();
  } catch (...) {
    // The caller is already failing, or did not ask.
  }
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void CSerialWorker::hand(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) {
    lock.unlock();
    if (!failure_) {
      try {
        job();
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
    return;
  }
  changed_.wait(lock, [this] { return jobs_.size() < waiting_ || failure_; });
  // The job is dropped silently here; the caller learns of the failure from finish().
  if (failure_) return;
  jobs_.push_back(std::move(job));
  changed_.notify_all();
}

void CSerialWorker::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return (jobs_.empty() && !running_) || !thread_.joinable(); });
  // Taking the failure out lets it be raised once, and hand() accept jobs again.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void CSerialWorker::runJobs() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
    // Stopping takes effect only once the queue is empty.
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    // Set under the same lock as the pop; otherwise finish() could see an empty queue and return
    // while this job still runs.
    running_ = true;
    lock.unlock();
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    job = nullptr;  // what it held goes before the caller hears it ran
    lock.lock();
    running_ = false;
    if (failure && !failure_) failure_ = failure;
    // After a failure the jobs waiting are dropped.
    if (failure_) jobs_.clear();
    changed_.notify_all();
  }
}
