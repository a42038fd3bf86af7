#include "bench/measure/ExitWatch.h"

#include <psapi.h>

#include <algorithm>

#include "bench/common/Stopwatch.h"

namespace bench {
namespace {

constexpr DWORD kSampleIntervalMs = 5;

void SamplePeak(HANDLE process, SIZE_T& peak) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(process, &counters, sizeof counters)) {
    peak = std::max(peak, counters.PeakWorkingSetSize);
  }
}

}  // namespace

ExitWatch WaitForExitSamplingMemory(HANDLE process, double timeoutSeconds) {
  const Stopwatch clock;
  ExitWatch watch;
  while (!watch.exited && clock.Seconds() <= timeoutSeconds) {
    SamplePeak(process, watch.peakWorkingSet);
    watch.exited = WaitForSingleObject(process, kSampleIntervalMs) == WAIT_OBJECT_0;
  }
  watch.seconds = clock.Seconds();
  return watch;
}

}  // namespace bench
