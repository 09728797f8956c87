#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// A thread of its own that runs the jobs handed to it one after another, in
// the order they came, while the caller goes on: for work that must keep an
// order and would otherwise hold up the caller, such as writing a command's
// log. With no thread to be had, each job runs on the caller as it is
// handed.
class CSerialWorker {
public:
  // At most `waiting` jobs wait besides the one running: hand() waits for
  // room, so that what the jobs hold stays bounded.
  explicit CSerialWorker(std::size_t waiting);
  // Waits for the jobs handed; a failure of one is dropped.
  ~CSerialWorker();
  CSerialWorker(const CSerialWorker&) = delete;
  CSerialWorker& operator=(const CSerialWorker&) = delete;

  void hand(std::function<void()> job);
  // Waits until every job handed has run, then raises the first failure of
  // one, if any; the jobs after a failed one do not run.
  void finish();

private:
  void runJobs();

  const std::size_t waiting_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool running_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};
