// The paths and texts the system resolves, for the program, the packer and the test driver.
#pragma once

#include <windows.h>

#include <string>

namespace uUtils {

// The full path of the running program's file; "" when the system cannot tell.
std::string GetProgramFileName();
// The absolute form of path (relative to the current folder, "." and ".." resolved, nothing
// followed on disk); "" when the system cannot resolve it.
std::string FullPathOf(const std::string& path);
// The system's text for an error code (GetLastError), without its final full stop and line
// break, to stand inside a message; "Windows error N" when the system has no text for it.
std::string SystemErrorText(DWORD code);

}  // namespace uUtils
