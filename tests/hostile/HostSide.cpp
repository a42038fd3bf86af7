#include "tests/hostile/HostSide.h"

#include <windows.h>

#include <vector>

namespace hostile {

std::string HostPath(const std::string& windowsPath) {
  // Wine's own export; it allocates the result on the process heap.
  using UnixNameFn = char*(CDECL*)(const WCHAR*);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto unixName = kernel ? reinterpret_cast<UnixNameFn>(
                               reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")))
                         : nullptr;
  if (!unixName) return std::string();
  std::vector<WCHAR> wide(windowsPath.size() + 1);
  MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  char* name = unixName(wide.data());
  if (!name) return std::string();
  std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

bool RunHostCommand(const std::string& commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  WaitForSingleObject(info.hProcess, 60000);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

}  // namespace hostile
