#include "rtl/TaskPool.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "rtl/Processors.h"

namespace rtl {

TTaskPool::TTaskPool(int workers) {
  threads_.reserve(static_cast<size_t>(std::max(workers, 0)));
  for (int i = 0; i < workers; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // the caller's thread still runs what the missing workers would have
    }
  }
}

TTaskPool::~TTaskPool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    unfinished_ -= tasks_.size();
    tasks_.clear();
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

TTaskPool::Ticket TTaskPool::Submit(std::function<void()> task) {
  Ticket ticket;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ticket = done_.size();
    done_.push_back(false);
    ++unfinished_;
    tasks_.emplace_back(ticket, std::move(task));
  }
  queued_.notify_one();
  return ticket;
}

bool TTaskPool::RunOne(std::unique_lock<std::mutex>& lock) {
  if (tasks_.empty()) return false;
  std::pair<Ticket, std::function<void()>> task = std::move(tasks_.front());
  tasks_.pop_front();
  ++running_;
  lock.unlock();
  std::exception_ptr failed;
  try {
    task.second();
  } catch (...) {
    failed = std::current_exception();
  }
  lock.lock();
  --running_;
  --unfinished_;
  done_[task.first] = true;
  if (failed && !error_) {
    error_ = failed;
    // What is still queued would only be thrown away by the caller: dropped now.
    for (const auto& dropped : tasks_) done_[dropped.first] = true;
    unfinished_ -= tasks_.size();
    tasks_.clear();
  }
  finished_.notify_all();
  return true;
}

void TTaskPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
    if (stop_) return;
    RunOne(lock);
  }
}

void TTaskPool::WaitFor(Ticket ticket) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!done_[ticket]) {
    // Only the tasks queued before it: the caller has its own work to go on with after it.
    if (tasks_.empty() || tasks_.front().first > ticket || !RunOne(lock)) finished_.wait(lock);
  }
  if (error_) std::rethrow_exception(error_);
}

void TTaskPool::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (unfinished_ > 0) {
    if (!RunOne(lock)) finished_.wait(lock);
  }
  if (error_) std::rethrow_exception(error_);
}

int TTaskPool::WorkersFor(int64_t tasks, int max) {
  const int64_t processors = UsableProcessors();
  return static_cast<int>(
      std::max<int64_t>(0, std::min({processors - 1, tasks - 1, int64_t{max}})));
}

}  // namespace rtl
