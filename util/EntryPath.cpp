/*
 * Splits an entry's name at backslashes and slashes into its folders and its file, or returns a
 * fault without any parts.
 */
#include "util/EntryPath.h"

namespace uUtils {

EntryPath SplitEntryPath(const std::string& name, size_t rootLength) {
  EntryPath path;
  const size_t leafStart = name.find_last_of("\\/") + 1;  // 0 without a separator
  // An empty name is caught here too, as both sides are 0.
  if (leafStart == name.size()) {
    path.fault = EntryPathFault::NamesAFolder;
    return path;
  }
  if (rootLength + name.size() >= kTargetPathLimit) {
    path.fault = EntryPathFault::TooLong;
    return path;
  }
  for (size_t start = 0; start < leafStart;) {
    const size_t at = name.find_first_of("\\/", start);
    // Skips the empty part that a leading or doubled separator gives.
    if (at > start)
      path.folders.push_back(EntryFolder{name.substr(start, at - start),
                                         name[at] == '\\' && rootLength + at < kFolderPathLimit});
    start = at + 1;
  }
  path.file = name.substr(leafStart);
  return path;
}

}  // namespace uUtils
