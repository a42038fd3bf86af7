// GetExeDir for the native build: the running program's folder from /proc/self/exe,
// in the Windows form the rest of the program expects (backslashes, trailing backslash).
// The POSIX file stream maps the backslashes back to slashes.
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "rtl/FileRoutines.h"
#include "util/uUtils.h"

namespace uUtils {

std::string GetExeDir() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // No link to read (or a path longer than the buffer): no folder, as on Windows when
  // the module name cannot be had.
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return std::string();
  std::string path(buffer.data(), static_cast<size_t>(length));
  std::replace(path.begin(), path.end(), '/', '\\');
  return rtl::ExtractFilePath(path);
}

}  // namespace uUtils
