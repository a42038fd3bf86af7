// The program's folder and the system's well-known folders, each with a trailing backslash.
#include <windows.h>

#include <vector>

#include "rtl/FileRoutines.h"
#include "util/SystemPaths_win.h"
#include "util/uUtils.h"

namespace uUtils {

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

std::string GetExeDir() { return rtl::ExtractFilePath(GetProgramFileName()); }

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

}  // namespace uUtils
