// What a run may have changed on disk: a recursive listing (path, size, write time,
// attributes) of chosen folders, taken on the Windows side with FindFirstFileA, and the
// difference of two listings outside the places a run is allowed to touch.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hostile {

struct FileState {
  bool folder = false;
  uint64_t size = 0;
  uint64_t writeTime = 0;
  DWORD attributes = 0;
  bool operator==(const FileState& o) const {
    return folder == o.folder && size == o.size && writeTime == o.writeTime &&
           attributes == o.attributes;
  }
  bool operator!=(const FileState& o) const { return !(*this == o); }
};

// Keys are full paths in upper case, so that the comparison follows the file system's rules.
using Snapshot = std::map<std::string, FileState>;

struct SnapshotRoot {
  std::string folder;  // with a trailing backslash
  bool recursive = true;
};

Snapshot TakeSnapshot(const std::vector<SnapshotRoot>& roots);

// Every path that appeared, went or changed, except those under one of the allowed folders
// (the install folder). Folder prefixes end with a backslash and are compared without regard to
// letter case. Folders count by existence and attributes: their write time moves with every child,
// which is listed itself.
std::vector<std::string> ChangesOutside(const Snapshot& before, const Snapshot& after,
                                        const std::vector<std::string>& allowed);

std::string UpperCase(std::string path);

}  // namespace hostile
