// A program started by the driver: its process handle, ids and exit code.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "rtl/WinHandle.h"

namespace uidriver {

// Generous default for every wait, so that a slow machine never fails a run.
inline constexpr DWORD kDefaultTimeoutMs = 60000;

class Process {
 public:
  // Starts exe with args (each one argument, quoted as the C run-time splits them) and its
  // folder as the current one (or workDir when given). Throws std::runtime_error with the
  // system's error code when the program cannot start.
  static Process Launch(const std::string& exe, const std::string& workDir = "",
                        const std::vector<std::string>& args = {});

  Process(Process&&) = default;
  Process& operator=(Process&&) = default;
  // A process still running when its owner goes away is ended, so no test leaves one behind.
  ~Process();

  DWORD Id() const { return pid_; }
  DWORD MainThreadId() const { return tid_; }
  HANDLE Native() const { return process_.Get(); }

  bool Running() const;
  // The exit code, or nothing when the process is still running after timeoutMs.
  std::optional<DWORD> WaitExit(DWORD timeoutMs = kDefaultTimeoutMs) const;
  void Kill() const;
  // Lets the process outlive this object (for a program left running on purpose).
  void Release() { process_.Reset(); }

 private:
  Process(rtl::TWinHandle process, DWORD pid, DWORD tid)
      : process_(std::move(process)), pid_(pid), tid_(tid) {}

  rtl::TWinHandle process_;
  DWORD pid_ = 0;
  DWORD tid_ = 0;
};

// The processes that pid started, and those that they started, in turn: the programs a process
// hands work to (the shell's file browser, say), found by ancestry rather than by a desktop-wide
// search. pid itself need not be running any more.
std::vector<DWORD> DescendantsOf(DWORD pid);

// The folder part of a path: everything up to and including its last backslash, slash or colon.
std::string FolderOf(const std::string& path);

}  // namespace uidriver
