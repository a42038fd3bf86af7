// Waits for a process to end while sampling its peak working set.
#pragma once

#include <windows.h>

#include <functional>

namespace bench {

struct ExitWatch {
  bool exited = false;
  bool gaveUp = false;        // stillWorth said no before the exit
  double seconds = 0;         // from the call to the exit being seen
  SIZE_T peakWorkingSet = 0;  // the largest peak the system reported while the process ran
};

// Wine reports the memory of another process (PeakWorkingSetSize is the peak resident size
// of its Linux process) only while that process is alive, so the counters are sampled every
// 50 ms up to the exit; the peak is kept by the system, so the samples miss only growth in
// the last interval before the exit.
// stillWorth, asked a few times a second, ends the wait early when it says no (a program
// that shows an error instead of ending would otherwise be waited for until the timeout).
ExitWatch WaitForExitSamplingMemory(HANDLE process, double timeoutSeconds,
                                    const std::function<bool()>& stillWorth = {});

}  // namespace bench
