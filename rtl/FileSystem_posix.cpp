// File-system queries on POSIX; Windows-form paths are mapped backslash -> slash.
#include <sys/stat.h>

#include <string>

#include "rtl/FileRoutines.h"
#include "rtl/PosixPath.h"

namespace rtl {

// Only backslashes change: C:\a becomes C:/a, with the drive prefix kept as an ordinary part of
// the name.
std::string ToPosixPath(const std::string& path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(ToPosixPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(ToPosixPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The process's umask can narrow mode 0755. An existing folder or a missing parent gives false.
bool CreateDir(const std::string& path) { return ::mkdir(ToPosixPath(path).c_str(), 0755) == 0; }

}  // namespace rtl
