// The task pool: every task runs once, on the workers or on the caller's thread while it waits;
// a wait returns only once what it waits for has finished; a task's exception reaches the
// caller as it was; the pool's end waits for what is running. Run under ThreadSanitizer too.
#include "rtl/TaskPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

void Nap(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class TaskPoolTest : public ::testing::TestWithParam<int> {};

TEST_P(TaskPoolTest, RunsEveryTaskOnceBeforeTheWaitReturns) {
  rtl::TTaskPool pool(GetParam());
  std::vector<int> runs(200, 0);  // each slot written by its one task only
  for (int& slot : runs)
    pool.Submit([&slot] {
      Nap(slot % 3 == 0 ? 1 : 0);
      ++slot;
    });
  pool.Wait();
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i], 1) << i;
}

TEST_P(TaskPoolTest, WaitForReturnsOnlyOnceThatTaskHasFinished) {
  rtl::TTaskPool pool(GetParam());
  // A slow task: returning before it ends shows as its result missing.
  bool slowDone = false;
  int fast = 0;
  const rtl::TTaskPool::Ticket slow = pool.Submit([&slowDone] {
    Nap(50);
    slowDone = true;
  });
  const rtl::TTaskPool::Ticket other = pool.Submit([&fast] { fast = 1; });
  pool.WaitFor(slow);
  EXPECT_TRUE(slowDone);
  pool.WaitFor(other);
  EXPECT_EQ(fast, 1);
}

TEST(TaskPool, WaitForRunsOnlyTheTasksQueuedUpToItsOwn) {
  rtl::TTaskPool pool(0);  // every task runs on this thread, inside a wait
  std::vector<int> ran;
  const rtl::TTaskPool::Ticket first = pool.Submit([&ran] { ran.push_back(1); });
  const rtl::TTaskPool::Ticket second = pool.Submit([&ran] { ran.push_back(2); });
  pool.Submit([&ran] { ran.push_back(3); });
  pool.WaitFor(second);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  pool.WaitFor(first);  // long finished
  pool.Wait();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_P(TaskPoolTest, ATasksExceptionReachesTheWaitAsItWas) {
  rtl::TTaskPool pool(GetParam());
  std::atomic<int> ran{0};
  for (int i = 0; i < 20; ++i)
    pool.Submit([&ran, i] {
      ++ran;
      if (i == 5) throw std::out_of_range("task five");
    });
  try {
    pool.Wait();
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "task five");
  }
  EXPECT_GE(ran.load(), 6);
  // The same error again for a later wait: the run failed.
  EXPECT_THROW(pool.Wait(), std::out_of_range);
}

TEST_P(TaskPoolTest, TheEndWaitsForTheRunningTasksAndDropsTheOthers) {
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  {
    rtl::TTaskPool pool(GetParam());
    for (int i = 0; i < 50; ++i)
      pool.Submit([&] {
        ++started;
        Nap(20);
        ++finished;
      });
    Nap(5);
  }
  EXPECT_EQ(started.load(), finished.load());
  EXPECT_LT(started.load(), 50);  // what had not started when the end began never did
}

INSTANTIATE_TEST_SUITE_P(Workers, TaskPoolTest, ::testing::Values(0, 1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "Workers";
                         });

TEST(TaskPool, WorkersForLeavesTheCallersProcessorAndNeverExceedsTheTasks) {
  const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  EXPECT_EQ(rtl::TTaskPool::WorkersFor(1, 8), 0);
  EXPECT_EQ(rtl::TTaskPool::WorkersFor(0, 8), 0);
  EXPECT_EQ(rtl::TTaskPool::WorkersFor(3, 8), std::min(2, processors - 1));
  EXPECT_EQ(rtl::TTaskPool::WorkersFor(1000, 8), std::min(8, processors - 1));
}

}  // namespace
