// The shared memory through which the progress hook, running inside the observed program,
// reports every change of its progress bars to the driver. Both sides include this layout.
#pragma once

#include <windows.h>

#include <string>

namespace uidriver {

struct ProgressSample {
  LONG pos;
  LONG low;
  LONG high;
};

inline constexpr LONG kMaxProgressSamples = 1 << 16;

struct ProgressLog {
  volatile LONG count;       // samples written so far; later ones are dropped
  volatile LONG pauseAtPos;  // when > 0: the hook holds the program at this position (see below)
  ProgressSample samples[kMaxProgressSamples];
};

// Object names are per observed process, so runs of several programs never mix.
inline std::string ProgressLogName(DWORD pid) {
  return "Local\\uidriver-progress-" + std::to_string(pid);
}
// Signalled by the hook when the bar reaches pauseAtPos; the hook then waits for the resume
// event, which lets the driver act at a known point of the run without racing it.
inline std::string ProgressPausedName(DWORD pid) {
  return "Local\\uidriver-paused-" + std::to_string(pid);
}
inline std::string ProgressResumeName(DWORD pid) {
  return "Local\\uidriver-resume-" + std::to_string(pid);
}

// The hook procedure's exported name (undecorated: the DLL links with --kill-at).
inline constexpr char kProgressHookProc[] = "ProgressHookProc";

}  // namespace uidriver
