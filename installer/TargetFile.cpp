#include "installer/TargetFile.h"

#include <vector>

#include "rtl/Errors.h"
#include "rtl/TextRoutines.h"
#include "rtl/WinHandle.h"
#include "util/uUtils.h"

namespace installer {
namespace {

// Windows Vista and later; looked up at run time so that the program still starts on
// systems without them.
using FinalPathFn = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
using SetInformationFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

template <typename Fn>
Fn Kernel32(const char* name) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  return kernel ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, name)))
                : nullptr;
}

FinalPathFn FinalPathFunction() {
  static const FinalPathFn fn = Kernel32<FinalPathFn>("GetFinalPathNameByHandleA");
  return fn;
}

// The path of the open file h with every link resolved; empty when the system cannot say.
std::string FinalPath(HANDLE h) {
  const FinalPathFn fn = FinalPathFunction();
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = fn(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (length == 0) return std::string();
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

HANDLE CreateNew(const std::string& target) {
  // DELETE access lets a file found outside the folder be removed through its own handle.
  return CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool NameExists(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// The existing file of that name may be replaced: a plain file with one name, below the folder.
bool Replaceable(const std::string& target, const InstallRoot& root) {
  constexpr DWORD kRefused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                             FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                             FILE_ATTRIBUTE_SYSTEM;
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kRefused) != 0) return false;
  // Opened for its attributes only, so it is neither changed nor kept from others; a link
  // is followed here on purpose, so that its final path shows where it leads.
  rtl::TWinHandle existing(CreateFileA(target.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  return existing && GetFileInformationByHandle(existing.Get(), &info) &&
         info.nNumberOfLinks == 1 && (info.dwFileAttributes & kRefused) == 0 &&
         root.Holds(existing.Get());
}

// Marks a file that this run created for deletion through its handle, not by its name,
// which may lead somewhere else by now.
void DeleteThroughHandle(HANDLE h) {
  static const SetInformationFn fn = Kernel32<SetInformationFn>("SetFileInformationByHandle");
  if (fn == nullptr) return;
  FILE_DISPOSITION_INFO disposition{TRUE};
  fn(h, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

InstallRoot::InstallRoot(const std::string& root) : checkable_(FinalPathFunction() != nullptr) {
  if (!checkable_) return;
  rtl::TWinHandle folder(CreateFileA(root.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // A folder whose final path cannot be taken holds nothing: every file is refused.
  if (folder) {
    const std::string path = FinalPath(folder.Get());
    if (!path.empty()) prefix_ = uUtils::IncludeBackslash(path);
  }
}

bool InstallRoot::Holds(HANDLE h) const {
  if (!checkable_) return true;
  if (prefix_.empty()) return false;
  const std::string path = FinalPath(h);
  return path.size() > prefix_.size() && rtl::AnsiSameText(path.substr(0, prefix_.size()), prefix_);
}

std::unique_ptr<rtl::TFileStream> CreateTargetFile(const std::string& target,
                                                   const InstallRoot& root) {
  rtl::TWinHandle file(CreateNew(target));
  if (!file) {
    if (!NameExists(GetLastError()) || !Replaceable(target, root) || !DeleteFileA(target.c_str()))
      rtl::ThrowCreateError(target);
    // Created anew, exclusively: should the name have come back meanwhile, it is refused.
    file.Reset(CreateNew(target));
    if (!file) rtl::ThrowCreateError(target);
  }
  if (!root.Holds(file.Get())) {
    DeleteThroughHandle(file.Get());
    rtl::ThrowCreateError(target);
  }
  return std::make_unique<rtl::TFileStream>(target, file.Release());
}

}  // namespace installer
