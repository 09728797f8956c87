/*
 * Checks the order of jobs, reuse after finish() and what a failed job does to the others.
 */
#include "base/serial_worker.h"

#include <stdexcept>
#include <string>

#include "base/test_support.h"

TEST(SerialWorker, RunsTheJobsInTheirOrderWhileTheCallerGoesOn) {
  std::string done;
  CSerialWorker worker(2);
  // With room for two waiting jobs, these 26 calls may have to wait for the worker, yet no job is
  // lost.
  for (char c = 'a'; c <= 'z'; ++c) worker.hand([&done, c] { done += c; });
  worker.finish();
  EXPECT_EQ(done, "abcdefghijklmnopqrstuvwxyz");
  worker.hand([&done] { done += '!'; });
  worker.finish();
  EXPECT_EQ(done.back(), '!');
}

TEST(SerialWorker, AFailedJobEndsTheJobsAfterItAndIsRaisedOnce) {
  std::string done;
  CSerialWorker worker(4);
  worker.hand([&done] { done += 'a'; });
  worker.hand([] { throw std::runtime_error("the log could not be written"); });
  for (int i = 0; i < 10; ++i) worker.hand([&done] { done += 'b'; });
  EXPECT_THROW(
      {
        try {
          worker.finish();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "the log could not be written");
          throw;
        }
      },
      std::runtime_error);
  // A later job either was queued before the failure and cleared, or came after it and was
  // refused; both ways it never runs.
  EXPECT_EQ(done, "a");
  // The first finish() took the failure with it.
  EXPECT_NO_THROW(worker.finish());
}
