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

// The levels are the prefixes of path that creating a folder with its parents visits: the
// first is path less one trailing backslash, each next one the folder part of the one before,
// less one trailing backslash, until a level counts as done. They are walked up to that level
// and created going down without recursion or a list: each level below is found again from
// the one above it, so a folder thousands of levels deep costs no stack and no memory beyond
// the one level being asked about.
bool ForceDirectories(const std::string& path, const FolderOps& ops) {
  if (path.empty()) throw EInOutError(kUnableToCreateDir);
  const size_t full = path.back() == '\\' ? path.size() - 1 : path.size();
  size_t length = full;
  for (;;) {
    const std::string level = path.substr(0, length);
    if (length < 3 || ops.exists(level)) break;
    const size_t cut = LastDelimiter(level);
    // The chain of parents ends in an empty path: the error creating "" gives.
    if (cut == std::string::npos) throw EInOutError(kUnableToCreateDir);
    if (cut + 1 == length) break;  // the level is its own folder part (C:, C:\a\)
    length = path[cut] == '\\' ? cut : cut + 1;
  }
  while (length < full) {
    // The level below ends at the next separator after the last one of this level (which is
    // the dropped backslash at length, or the colon kept just before it).
    const size_t last = path[length] == '\\' || path[length] == ':' ? length : length - 1;
    const size_t next = path.find_first_of("\\:", last + 1);
    length = next == std::string::npos || next >= full ? full : next;
    if (!ops.create(path.substr(0, length))) return false;
  }
  return true;
}

bool ForceDirectories(const std::string& path) {
  return ForceDirectories(path, FolderOps{DirectoryExists, CreateDir});
}

}  // namespace rtl
