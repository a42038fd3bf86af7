// The program's folder and the system's well-known folders, each with a trailing backslash.
#include <windows.h>

#include <vector>

#include "rtl/FileRoutines.h"
#include "util/uUtils.h"

namespace {

constexpr UINT kFolderBufferSize = 260;

// Calls one of the kernel's "give me a folder" functions with a 260-character buffer.
// When the call fails, or the folder does not fit (the call then returns the size it
// needs), the result is an empty text: a cut-off path would name some other folder, and
// an empty one makes a folder macro expand to nothing rather than to a wrong place.
template <typename Call>
std::string KnownFolder(Call call) {
  char buffer[kFolderBufferSize] = {};
  const UINT length = call(buffer, kFolderBufferSize);
  if (length == 0 || length >= kFolderBufferSize) return std::string();
  return IncludeBackslash(std::string(buffer, length));
}

}  // namespace

std::string GetExeDir() {
  // The module name has no fixed limit; grow the buffer until it fits (long-path names
  // go up to 32767 characters). A failure yields an empty text.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::vector<char> buffer(size);
    const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), size);
    if (length == 0) return std::string();
    if (length < size) return rtl::ExtractFilePath(std::string(buffer.data(), length));
  }
  return std::string();
}

std::string GetTempDir() {
  return KnownFolder(
      [](char* buffer, UINT size) { return static_cast<UINT>(GetTempPathA(size, buffer)); });
}

std::string GetSystemDir() {
  return KnownFolder([](char* buffer, UINT size) { return GetSystemDirectoryA(buffer, size); });
}

std::string GetWindowsDir() {
  return KnownFolder([](char* buffer, UINT size) { return GetWindowsDirectoryA(buffer, size); });
}
