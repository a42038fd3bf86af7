#include "tests/harness/uidriver/Process.h"

#include <tlhelp32.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "util/SystemPaths_win.h"

namespace uidriver {

std::string FolderOf(const std::string& path) {
  // The separator is kept: "C:\a\b.exe" gives "C:\a\" and "C:b.exe" gives "C:". A bare name gives
  // "", with which Launch leaves the child in the driver's current directory.
  const auto cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::vector<DWORD> DescendantsOf(DWORD pid) {
  std::map<DWORD, DWORD> parentOf;
  rtl::TWinHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return {};
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.Get(), &entry); more;
       more = Process32Next(snapshot.Get(), &entry))
    parentOf[entry.th32ProcessID] = entry.th32ParentProcessID;
  std::vector<DWORD> found;
  for (const auto& [child, parent] : parentOf) {
    // Up the chain of parents, bounded: ids are reused, so a chain may loop.
    DWORD up = parent;
    for (size_t step = 0; step < parentOf.size() && up != pid; ++step) {
      const auto next = parentOf.find(up);
      // A parent that has ended is not in the snapshot, so the chain stops there and the child is
      // not counted.
      if (next == parentOf.end()) break;
      up = next->second;
    }
    // With 20 started by 10 and 30 by 20, asking for 10 finds both: 30 climbs to 20, then to 10.
    // The process itself is left out even if a loop leads back to it.
    if (up == pid && child != pid) found.push_back(child);
  }
  return found;
}

namespace {

// One argument as the C run-time's command-line splitter gives it back: in quotes, a quote
// escaped by a backslash, and the backslashes before a quote (or the closing one) doubled.
std::string Quoted(const std::string& arg) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

}  // namespace

Process Process::Launch(const std::string& exe, const std::string& workDir,
                        const std::vector<std::string>& args) {
  std::string dir = workDir.empty() ? FolderOf(exe) : workDir;
  std::string cmd = "\"" + exe + "\"";
  for (const std::string& arg : args) cmd += " " + Quoted(arg);
  std::vector<char> cmdLine(cmd.begin(), cmd.end());
  cmdLine.push_back('\0');

  // No standard handles: under Wine a child otherwise keeps the driver's output pipe open,
  // and a script reading the driver's output would wait for the child as well.
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(exe.c_str(), cmdLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
    throw std::runtime_error("cannot start " + exe + ": " +
                             uUtils::SystemErrorText(GetLastError()));
  }
  CloseHandle(pi.hThread);
  return Process(rtl::TWinHandle(pi.hProcess), pi.dwProcessId, pi.dwThreadId);
}

Process::~Process() {
  if (process_ && Running()) {
    Kill();
    // TerminateProcess only begins the ending, so this waits, within a limit, until the process is
    // really gone.
    WaitForSingleObject(process_.Get(), kDefaultTimeoutMs);
  }
}

bool Process::Running() const { return WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT; }

std::optional<DWORD> Process::WaitExit(DWORD timeoutMs) const {
  // No value means still running after the timeout or a failed wait; the process is not ended
  // here.
  if (WaitForSingleObject(process_.Get(), timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(process_.Get(), &code)) return std::nullopt;
  return code;
}

void Process::Kill() const { TerminateProcess(process_.Get(), 255); }

}  // namespace uidriver
