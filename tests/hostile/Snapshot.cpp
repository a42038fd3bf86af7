/*
 * Lists folders into a map from path to state and compares two such maps. Walk makes the keys, in
 * upper case and with a backslash after folders, and ChangesOutside looks the keys of each map up
 * in the other, dropping those under an allowed prefix. Both snapshots must come from the same
 * roots, or the difference in coverage shows up as changes.
 */
#include "tests/hostile/Snapshot.h"

#include <algorithm>
#include <cctype>

#include "rtl/WinHandle.h"

namespace hostile {
namespace {

// Widened before the shift, as shifting a 32-bit value by 32 is undefined; high 1 and low 5 give
// 4294967301.
uint64_t Join(DWORD high, DWORD low) { return (uint64_t{high} << 32) | low; }

void Walk(const std::string& folder, bool recursive, Snapshot& out) {
  WIN32_FIND_DATAA found;
  const rtl::TFindHandle search(FindFirstFileA((folder + "*").c_str(), &found));
  // A folder that cannot be listed adds no entries and reports no error.
  if (!search) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const std::string path = folder + name;
    // A folder's own write time changes with every entry added below it, which the listing
    // of its children already shows; folders are compared by existence only.
    FileState state{
        isFolder, isFolder ? 0 : Join(found.nFileSizeHigh, found.nFileSizeLow),
        isFolder ? 0
                 : Join(found.ftLastWriteTime.dwHighDateTime, found.ftLastWriteTime.dwLowDateTime),
        found.dwFileAttributes};
    // With the backslash in the key, a file X replaced by a folder X shows as both "added X\" and
    // "removed X".
    out[UpperCase(isFolder ? path + "\\" : path)] = state;
    // Links are recorded but not entered, since one pointing to a parent folder would make the
    // recursion loop.
    if (isFolder && recursive && !isLink) Walk(path + "\\", true, out);
  } while (FindNextFileA(search.Get(), &found));
}

// Plain prefix match: without its final backslash, C:\T would also cover C:\T2\A.
bool UnderAny(const std::string& upperPath, const std::vector<std::string>& folders) {
  return std::any_of(folders.begin(), folders.end(), [&](const std::string& f) {
    const std::string prefix = UpperCase(f);
    // The folder itself (key with its backslash) counts as under it.
    return upperPath.compare(0, prefix.size(), prefix) == 0;
  });
}

}  // namespace

std::string UpperCase(std::string path) {
  // The cast keeps bytes above 127 from reaching toupper as negative values, which is undefined.
  for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return path;
}

Snapshot TakeSnapshot(const std::vector<SnapshotRoot>& roots) {
  Snapshot out;
  for (const SnapshotRoot& root : roots) Walk(root.folder, root.recursive, out);
  return out;
}

std::vector<std::string> ChangesOutside(const Snapshot& before, const Snapshot& after,
                                        const std::vector<std::string>& allowed) {
  std::vector<std::string> changes;
  auto report = [&](const std::string& path, const char* what) {
    if (!UnderAny(path, allowed)) changes.push_back(std::string(what) + " " + path);
  };
  // Additions and changes come first in key order, then removals.
  for (const auto& [path, state] : after) {
    const auto was = before.find(path);
    if (was == before.end())
      report(path, "added");
    else if (was->second != state)
      report(path, "changed");
  }
  for (const auto& [path, state] : before) {
    if (after.find(path) == after.end()) report(path, "removed");
  }
  return changes;
}

}  // namespace hostile
