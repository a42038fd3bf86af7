// The lock and condition variable on Windows: SRWLOCK and CONDITION_VARIABLE, kept as the
// pointer each of them is.
#include <windows.h>

#include "rtl/WaitLock.h"

namespace rtl {

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "each is one pointer");

void TMutex::Lock() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }
void TMutex::Unlock() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }

void TCondition::WaitOnce(TMutex& mutex) {
  SleepConditionVariableSRW(reinterpret_cast<PCONDITION_VARIABLE>(&condition_),
                            reinterpret_cast<PSRWLOCK>(&mutex.lock_), INFINITE, 0);
}
void TCondition::WakeOne() {
  WakeConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&condition_));
}
void TCondition::WakeAll() {
  WakeAllConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&condition_));
}

}  // namespace rtl
