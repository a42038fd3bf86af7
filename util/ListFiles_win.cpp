// ListFiles: the files of one folder that match a wildcard mask, by the kernel's file search.
#include <windows.h>

#include "util/uUtils.h"

namespace {

// Owns a search handle of FindFirstFileA and closes it however the listing ends.
class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) : handle_(handle) {}
  ~FindHandle() {
    if (valid()) FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

bool ListFiles(const std::string& dir, const std::string& mask, rtl::TStringList& list) {
  const std::string pattern = mask.empty() ? std::string("*.*") : mask;
  const std::string folder = IncludeBackslash(dir);

  WIN32_FIND_DATAA found{};
  FindHandle search(FindFirstFileA((folder + pattern).c_str(), &found));
  // Nothing matches, or the folder is missing or unreadable.
  if (!search.valid()) return false;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;  // ".", ".." too
    list.Add(folder + found.cFileName);
  } while (FindNextFileA(search.get(), &found));
  return true;
}
