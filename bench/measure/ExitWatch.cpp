#include "bench/measure/ExitWatch.h"

#include <psapi.h>

#include <algorithm>

#include "bench/common/Stopwatch.h"

namespace bench {
namespace {

// Each sample is a wineserver request that reads the process's /proc status; taken rarely,
// so the measurement does not slow down the measured. The exit itself ends the wait at once.
constexpr DWORD kSampleIntervalMs = 50;
// Rarely, so that the check adds next to nothing to the wineserver's load during the run.
constexpr double kCheckIntervalSeconds = 0.25;

void SamplePeak(HANDLE process, SIZE_T& peak) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(process, &counters, sizeof counters)) {
    peak = std::max(peak, counters.PeakWorkingSetSize);
  }
}

}  // namespace

ExitWatch WaitForExitSamplingMemory(HANDLE process, double timeoutSeconds,
                                    const std::function<bool()>& stillWorth) {
  const Stopwatch clock;
  ExitWatch watch;
  double nextCheck = kCheckIntervalSeconds;
  while (!watch.exited && clock.Seconds() <= timeoutSeconds) {
    SamplePeak(process, watch.peakWorkingSet);
    watch.exited = WaitForSingleObject(process, kSampleIntervalMs) == WAIT_OBJECT_0;
    if (!watch.exited && stillWorth && clock.Seconds() >= nextCheck) {
      if (!stillWorth()) {
        watch.gaveUp = true;
        break;
      }
      nextCheck = clock.Seconds() + kCheckIntervalSeconds;
    }
  }
  watch.seconds = clock.Seconds();
  return watch;
}

}  // namespace bench
