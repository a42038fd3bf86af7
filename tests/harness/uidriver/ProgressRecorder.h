// Records every state of the observed program's progress bars through the progress hook.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "rtl/WinHandle.h"
#include "tests/harness/uidriver/Process.h"
#include "tests/harness/uidriver/ProgressLog.h"

namespace uidriver {

class ProgressRecorder {
 public:
  // Creates the log for the process and hooks its UI thread with the hook DLL at hookDll.
  // Throws std::runtime_error when the DLL or the hook cannot be set up.
  ProgressRecorder(const Process& process, DWORD uiThreadId, const std::string& hookDll);
  ~ProgressRecorder();
  ProgressRecorder(const ProgressRecorder&) = delete;
  ProgressRecorder& operator=(const ProgressRecorder&) = delete;

  // Every sample so far, in the order the program made them.
  std::vector<ProgressSample> Samples() const;
  // Only the positions, with repeats of the same position dropped.
  std::vector<LONG> Positions() const;

  // Makes the program stop inside the hook when its bar reaches pos (> 0)...
  void PauseAt(LONG pos);
  // ...waits until it got there (false when it did not within the timeout)...
  bool WaitPaused(DWORD timeoutMs = kDefaultTimeoutMs) const;
  // ...and lets it go on.
  void Resume() const;

 private:
  rtl::TWinHandle mapping_;
  ProgressLog* log_ = nullptr;
  rtl::TWinHandle paused_;
  rtl::TWinHandle resume_;
  HMODULE dll_ = nullptr;
  HHOOK hook_ = nullptr;
};

}  // namespace uidriver
