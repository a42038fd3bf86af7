// A few worker threads made once that run short tasks handed to them, with the caller's thread
// taking part whenever it waits, so that a pool of no workers still runs every task (on the
// caller's thread, inside the wait). A task's exception reaches the caller from the wait as the
// exception it was; tasks not started after one failed are dropped.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rtl {

class TTaskPool {
 public:
  using Ticket = size_t;

  // Starts up to workers threads; a thread the system cannot start is one worker fewer.
  explicit TTaskPool(int workers);
  // Drops the tasks not started, waits for those running, and ends the workers.
  ~TTaskPool();
  TTaskPool(const TTaskPool&) = delete;
  TTaskPool& operator=(const TTaskPool&) = delete;

  int Workers() const { return static_cast<int>(threads_.size()); }

  // Queues task; what it touches must stay valid until it has finished (WaitFor its ticket,
  // Wait, or the pool's end).
  Ticket Submit(std::function<void()> task);
  // Until the task of ticket has finished, runs the tasks queued up to it on this thread or
  // sleeps; then throws the first exception any task threw.
  void WaitFor(Ticket ticket);
  // The same for every task submitted so far.
  void Wait();

  // Workers worth starting for tasks of about the same size: one for each processor but the
  // caller's, never more than the tasks less the one the caller takes, at most max.
  static int WorkersFor(int64_t tasks, int max);

 private:
  void Work();
  // With lock held: runs the oldest queued task outside the lock; false when none is queued.
  bool RunOne(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable queued_;    // a task was queued, or the pool ends
  std::condition_variable finished_;  // a task finished
  std::deque<std::pair<Ticket, std::function<void()>>> tasks_;
  std::vector<bool> done_;  // by ticket
  size_t running_ = 0;
  size_t unfinished_ = 0;
  std::exception_ptr error_;
  bool stop_ = false;
  std::vector<std::thread> threads_;  // last: started once everything they use exists
};

}  // namespace rtl
