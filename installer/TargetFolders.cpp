#include "installer/TargetFolders.h"

#include <windows.h>

namespace installer {
namespace {

enum class Found { Folder, ReparsePoint, Other };

Found Examine(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Found::Other;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return Found::ReparsePoint;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Found::Folder : Found::Other;
}

}  // namespace

bool TargetFolders::Prepare(const std::string& target) {
  // Consecutive entries mostly share their folder: its walk is not repeated.
  const size_t folderEnd = target.find_last_of("\\/");
  if (folderEnd == std::string::npos || folderEnd < root_.size()) return true;
  if (folderEnd == last_.size() && target.compare(0, folderEnd, last_) == 0) return true;
  for (size_t at = target.find_first_of("\\/", root_.size()); at != std::string::npos;
       at = target.find_first_of("\\/", at + 1)) {
    // A doubled separator adds no level.
    if (at == root_.size() || target[at - 1] == '\\' || target[at - 1] == '/') continue;
    std::string level = target.substr(0, at);
    if (known_.count(level) > 0) continue;
    // A new folder costs one call; only a name that exists is examined.
    const bool made = target[at] == '\\' && CreateDirectoryA(level.c_str(), nullptr) != 0;
    if (!made) {
      if (target[at] == '\\' && GetLastError() != ERROR_ALREADY_EXISTS) return true;
      const Found found = Examine(level);
      if (found == Found::ReparsePoint) return false;
      if (found == Found::Other) return true;
    }
    known_.insert(std::move(level));
  }
  last_.assign(target, 0, folderEnd);  // every level on the way is known now
  return true;
}

}  // namespace installer
