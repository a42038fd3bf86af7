/*
 * Sets up a named shared log and two events for one process, then loads the hook DLL and installs
 * its procedure on that process's UI thread. From then on the hook fills the log from inside the
 * program, and the readers here copy it out, even while the program still runs. A pause takes
 * three calls in order: PauseAt arms a position, WaitPaused waits for the hook to report it, and
 * Resume lets the thread go on.
 */
#include "tests/harness/uidriver/ProgressRecorder.h"

#include <stdexcept>

#include "rtl/ProcAddress_win.h"
#include "util/SystemPaths_win.h"

namespace uidriver {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + uUtils::SystemErrorText(GetLastError()));
}

}  // namespace

ProgressRecorder::ProgressRecorder(const Process& process, DWORD uiThreadId,
                                   const std::string& hookDll) {
  const DWORD pid = process.Id();
  // The log and both events must exist before the hook is set, because the hook opens them by name
  // once, at its first progress message, and does not try again. A new mapping starts zeroed, so
  // no samples are counted and no pause is armed.
  mapping_ = rtl::TWinHandle(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                sizeof(ProgressLog), ProgressLogName(pid).c_str()));
  if (!mapping_) Fail("cannot create the progress log");
  log_ = static_cast<ProgressLog*>(MapViewOfFile(mapping_.Get(), FILE_MAP_WRITE, 0, 0, 0));
  if (!log_) Fail("cannot map the progress log");
  // Both events are manual-reset: a Resume that comes before the hook starts to wait is kept, not
  // lost.
  paused_ = rtl::TWinHandle(CreateEventA(nullptr, TRUE, FALSE, ProgressPausedName(pid).c_str()));
  resume_ = rtl::TWinHandle(CreateEventA(nullptr, TRUE, FALSE, ProgressResumeName(pid).c_str()));
  if (!paused_ || !resume_) Fail("cannot create the pause events");

  dll_ = LoadLibraryA(hookDll.c_str());
  if (!dll_) Fail("cannot load " + hookDll);
  const auto proc = rtl::ProcAddress<HOOKPROC>(dll_, kProgressHookProc);
  if (!proc) Fail(std::string("no ") + kProgressHookProc + " in " + hookDll);
  hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, proc, dll_, uiThreadId);
  if (!hook_) Fail("cannot hook the program's thread");
}

ProgressRecorder::~ProgressRecorder() {
  if (log_) Resume();  // never leave the program held
  if (hook_) UnhookWindowsHookEx(hook_);
  if (dll_) FreeLibrary(dll_);
  if (log_) UnmapViewOfFile(log_);
}

std::vector<ProgressSample> ProgressRecorder::Samples() const {
  // The hook stores a sample before it raises count, so the first n entries are complete even
  // during a run.
  const LONG n = log_->count;
  return std::vector<ProgressSample>(log_->samples, log_->samples + n);
}

std::vector<LONG> ProgressRecorder::Positions() const {
  std::vector<LONG> positions;
  for (const auto& s : Samples()) {
    // Only neighbours are compared, so 0, 0, 1, 1, 0 becomes 0, 1, 0 and a return to an earlier
    // position still shows.
    if (positions.empty() || positions.back() != s.pos) positions.push_back(s.pos);
  }
  return positions;
}

void ProgressRecorder::PauseAt(LONG pos) {
  // Old signals are cleared before the position is armed; one left from an earlier pause would end
  // the next wait at once.
  ResetEvent(paused_.Get());
  ResetEvent(resume_.Get());
  InterlockedExchange(&log_->pauseAtPos, pos);
}

bool ProgressRecorder::WaitPaused(DWORD timeoutMs) const {
  return WaitForSingleObject(paused_.Get(), timeoutMs) == WAIT_OBJECT_0;
}

void ProgressRecorder::Resume() const { SetEvent(resume_.Get()); }

}  // namespace uidriver
