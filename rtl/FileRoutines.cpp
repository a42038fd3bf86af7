// Path splitting (pure) and folder creation with parents, on top of the per-platform
// DirectoryExists/CreateDir.
#include "rtl/FileRoutines.h"

#include "rtl/Errors.h"

namespace rtl {

namespace {

// Position of the last backslash or colon, or npos.
size_t LastDelimiter(const std::string& path) { return path.find_last_of("\\:"); }

}  // namespace

std::string ExtractFilePath(const std::string& path) {
  const size_t i = LastDelimiter(path);
  return i == std::string::npos ? std::string() : path.substr(0, i + 1);
}

std::string ExtractFileName(const std::string& path) {
  const size_t i = LastDelimiter(path);
  return i == std::string::npos ? path : path.substr(i + 1);
}

std::string RemoveFileExt(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t delim = LastDelimiter(path);
  if (dot == std::string::npos || (delim != std::string::npos && dot < delim)) return path;
  return path.substr(0, dot);
}

std::string ExtractFileDir(const std::string& path) {
  const size_t i = LastDelimiter(path);
  if (i == std::string::npos) return std::string();
  // Keep the backslash of a root (C:\, \) and of a doubled separator.
  const bool keep = path[i] != '\\' || i == 0 || path[i - 1] == '\\' || path[i - 1] == ':';
  return path.substr(0, keep ? i + 1 : i);
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) throw EInOutError(kUnableToCreateDir);
  std::string dir = path;
  if (dir.back() == '\\') dir.pop_back();
  if (dir.size() < 3 || DirectoryExists(dir) || ExtractFilePath(dir) == dir) return true;
  return ForceDirectories(ExtractFilePath(dir)) && CreateDir(dir);
}

}  // namespace rtl
