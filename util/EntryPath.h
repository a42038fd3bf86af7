// The one way from an archive entry's name to the parts of a path beneath a folder, shared by
// the installer and the packer's extraction: how the name is split, which folders may be made,
// and which paths are too long for the ANSI calls. Portable and pure: the system calls that
// walk the parts are the caller's (util/HeldTree_win.h on Windows).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace uUtils {

// A target path of this many characters or more is refused: the ANSI calls (and the programs
// that use them) could neither open nor remove the file by its path.
constexpr size_t kTargetPathLimit = 260;  // MAX_PATH
// A folder whose path has this many characters or more is never made: CreateDirectoryA leaves
// room for a file name of 8.3 characters.
constexpr size_t kFolderPathLimit = 260 - 12;

// One folder on the way to the entry's file.
struct EntryFolder {
  std::string name;   // one part: no separator, never empty
  bool make = false;  // made when missing: it ends at a backslash and its path is short enough
};

enum class EntryPathFault {
  None,
  NamesAFolder,  // empty, or ending in a separator: no file name
  TooLong,       // the target path would have kTargetPathLimit characters or more
};

struct EntryPath {
  std::vector<EntryFolder> folders;  // from the folder down to the file's own
  std::string file;                  // the last part
  EntryPathFault fault = EntryPathFault::None;
};

// The parts of name (one that passed IsSafeEntryName), beneath a folder whose full path with
// its trailing separator has rootLength characters. Backslashes and slashes both separate parts
// and a doubled separator adds no level; only a folder before a backslash is made when missing
// (a slash enters an existing one), and only one whose path stays below kFolderPathLimit.
EntryPath SplitEntryPath(const std::string& name, size_t rootLength);

}  // namespace uUtils
