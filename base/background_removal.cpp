/*
 * Paths go into one queue under a mutex, and a single thread, started by the first call, removes
 * them in order. One condition variable serves both directions: it tells the thread of new paths
 * or of stopping, and tells finish() that a removal is done. The remover is a function-local
 * static, so its destructor drains the queue at program exit.
 */
#include "base/background_removal.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/file_system.h"

namespace {

class CBackgroundRemover {
public:
  ~CBackgroundRemover() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();  // after the queue is empty
  }

  void remove(std::string path) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) {
      // After a failure thread_ stays unjoinable, so the next call tries to start it again.
      try {
        thread_ = std::thread([this] { run(); });
      } catch (const std::system_error&) {
        lock.unlock();
        fileSystem().remove(path);  // no thread to be had: removed here
        return;
      }
    }
    queue_.push_back(std::move(path));
    changed_.notify_all();
  }

  void finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !removing_; });
  }

private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) return;
      const std::string path = std::move(queue_.front());
      queue_.pop_front();
      // Set before unlocking: the queue may be empty now, and finish() would otherwise return
      // while this file is still being removed.
      removing_ = true;
      lock.unlock();
      fileSystem().remove(path);
      lock.lock();
      removing_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  bool removing_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

CBackgroundRemover& remover() {
  static CBackgroundRemover instance;
  return instance;
}

}  // namespace

void removeInBackground(std::string path) { remover().remove(std::move(path)); }

void finishBackgroundRemovals() { remover().finish(); }
