// A lock and the condition variables that threads wait on under it. On Windows they are the
// system's slim reader/writer lock and condition variable, which wake a waiting thread several
// times faster than the thread library's emulation (under Wine about 45 microseconds against
// 200 for a round trip between two threads); elsewhere the standard ones, which the thread
// sanitizer knows.
#pragma once

#ifndef _WIN32
#include <condition_variable>
#include <mutex>
#endif

namespace rtl {

class TMutex {
 public:
  TMutex() = default;
  TMutex(const TMutex&) = delete;
  TMutex& operator=(const TMutex&) = delete;
  void Lock();
  void Unlock();

 private:
  friend class TCondition;
#ifdef _WIN32
  void* lock_ = nullptr;  // an SRWLOCK: one pointer, all zero when unlocked
#else
  std::mutex mutex_;
#endif
};

// Holds the mutex for its lifetime.
class TLockHold {
 public:
  explicit TLockHold(TMutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~TLockHold() { mutex_.Unlock(); }
  TLockHold(const TLockHold&) = delete;
  TLockHold& operator=(const TLockHold&) = delete;

 private:
  TMutex& mutex_;
};

class TCondition {
 public:
  TCondition() = default;
  TCondition(const TCondition&) = delete;
  TCondition& operator=(const TCondition&) = delete;
  // With mutex held: releases it while waiting, holds it again on return, once ready() holds.
  template <typename Ready>
  void Wait(TMutex& mutex, Ready ready) {
    while (!ready()) WaitOnce(mutex);
  }
  void WakeOne();
  void WakeAll();

 private:
  // Returns after a wake, or spuriously.
  void WaitOnce(TMutex& mutex);
#ifdef _WIN32
  void* condition_ = nullptr;  // a CONDITION_VARIABLE: one pointer, all zero when fresh
#else
  std::condition_variable condition_;
#endif
};

}  // namespace rtl
