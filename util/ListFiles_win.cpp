// ListFiles: the files of one folder that match a wildcard mask, by the kernel's file search.
#include <windows.h>

#include "rtl/WinHandle.h"
#include "util/uUtils.h"

namespace uUtils {

bool ListFiles(const std::string& dir, const std::string& mask, rtl::TStringList& list) {
  const std::string pattern = mask.empty() ? std::string("*.*") : mask;
  const std::string folder = IncludeBackslash(dir);

  WIN32_FIND_DATAA found{};
  rtl::TFindHandle search(FindFirstFileA((folder + pattern).c_str(), &found));
  // Nothing matches, or the folder is missing or unreadable.
  if (!search) return false;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;  // ".", ".." too
    list.Add(folder + found.cFileName);
  } while (FindNextFileA(search.Get(), &found));
  return true;
}

}  // namespace uUtils
