#include "tests/hostile/HostSide.h"

#include <windows.h>

#include <vector>

#include "rtl/ProcAddress_win.h"
#include "rtl/WinHandle.h"

namespace hostile {
namespace {

constexpr DWORD kHostCommandTimeoutMs = 30000;

}  // namespace

std::string HostPath(const std::string& windowsPath) {
  // Wine's own export; it allocates the result on the process heap.
  using UnixNameFn = char*(CDECL*)(const WCHAR*);
  const auto unixName = rtl::ProcAddress<UnixNameFn>("kernel32.dll", "wine_get_unix_file_name");
  if (!unixName) return std::string();
  std::vector<WCHAR> wide(windowsPath.size() + 1);
  MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(),
                      static_cast<int>(wide.size()));
  char* name = unixName(wide.data());
  if (!name) return std::string();
  std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

bool RunHostCommand(const std::string& commandLine, const std::function<bool()>& done) {
  // The host program gets the null device for its standard handles: given the test's own,
  // it leaves them unusable for the test's later output.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  rtl::TWinHandle null(CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                   nullptr));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = null.Get();
  PROCESS_INFORMATION info{};
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &info);
  null.Reset();
  if (!started) return false;
  // For a host program Wine returns no process handle and leaves garbage in the thread
  // handle; closing that would close one of the test's own handles (its standard output).
  if (info.hProcess) {
    rtl::TWinHandle thread(info.hThread);
    rtl::TWinHandle process(info.hProcess);
  }
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > kHostCommandTimeoutMs) return false;
    Sleep(50);
  }
  return true;
}

}  // namespace hostile
