// A WH_CALLWNDPROCRET hook that the system loads into the observed program's UI thread. After
// each message that changes a progress bar it appends the bar's state to the driver's log,
// so every position is seen however fast the program runs.
#include <windows.h>

#include <commctrl.h>

#include "rtl/WinHandle.h"
#include "tests/harness/uidriver/ProgressLog.h"

namespace {

using uidriver::ProgressLog;

// The hook runs on the one UI thread of the observed program; these live as long as the DLL.
struct SharedLog {
  rtl::TWinHandle mapping;
  ProgressLog* log = nullptr;
  rtl::TWinHandle paused;
  rtl::TWinHandle resume;
  bool tried = false;

  ~SharedLog() {
    if (log) UnmapViewOfFile(log);
  }
};

SharedLog& Shared() {
  static SharedLog shared;
  if (!shared.tried) {
    shared.tried = true;
    const DWORD pid = GetCurrentProcessId();
    shared.mapping = rtl::TWinHandle(
        OpenFileMappingA(FILE_MAP_WRITE, FALSE, uidriver::ProgressLogName(pid).c_str()));
    if (shared.mapping) {
      shared.log =
          static_cast<ProgressLog*>(MapViewOfFile(shared.mapping.Get(), FILE_MAP_WRITE, 0, 0, 0));
      shared.paused = rtl::TWinHandle(
          OpenEventA(EVENT_MODIFY_STATE, FALSE, uidriver::ProgressPausedName(pid).c_str()));
      shared.resume = rtl::TWinHandle(
          OpenEventA(SYNCHRONIZE, FALSE, uidriver::ProgressResumeName(pid).c_str()));
    }
  }
  return shared;
}

bool ChangesProgress(UINT msg) {
  switch (msg) {
    case PBM_SETRANGE:
    case PBM_SETPOS:
    case PBM_DELTAPOS:
    case PBM_STEPIT:
    case PBM_SETRANGE32:
      return true;
    default:
      return false;
  }
}

bool IsProgressBar(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return lstrcmpiA(name, PROGRESS_CLASSA) == 0;
}

void Record(HWND bar) {
  SharedLog& shared = Shared();
  if (!shared.log) return;
  const LONG pos = static_cast<LONG>(SendMessageA(bar, PBM_GETPOS, 0, 0));
  const LONG low = static_cast<LONG>(SendMessageA(bar, PBM_GETRANGE, TRUE, 0));
  const LONG high = static_cast<LONG>(SendMessageA(bar, PBM_GETRANGE, FALSE, 0));
  const LONG index = shared.log->count;
  if (index < uidriver::kMaxProgressSamples) {
    shared.log->samples[index] = {pos, low, high};
    InterlockedExchange(&shared.log->count, index + 1);
  }
  if (shared.log->pauseAtPos > 0 && pos == shared.log->pauseAtPos && shared.paused &&
      shared.resume) {
    InterlockedExchange(&shared.log->pauseAtPos, 0);  // hold the program once only
    SetEvent(shared.paused.Get());
    // Bounded, so a driver that died cannot hang the program for good.
    WaitForSingleObject(shared.resume.Get(), 120000);
  }
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    ProgressHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* ret = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (ChangesProgress(ret->message) && IsProgressBar(ret->hwnd)) Record(ret->hwnd);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
