// The lock and condition variable on POSIX: the standard ones.
#include "rtl/WaitLock.h"

namespace rtl {

void TMutex::Lock() { mutex_.lock(); }
void TMutex::Unlock() { mutex_.unlock(); }

void TCondition::WaitOnce(TMutex& mutex) {
  std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
  condition_.wait(lock);
  lock.release();  // still held, by the caller
}
void TCondition::WakeOne() { condition_.notify_one(); }
void TCondition::WakeAll() { condition_.notify_all(); }

}  // namespace rtl
