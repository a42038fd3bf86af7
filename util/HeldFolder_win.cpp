#include "util/HeldFolder_win.h"

// After windows.h.
#include <winternl.h>

#include <vector>

#include "util/uUtils.h"

namespace uUtils {
namespace {

// The kernel's answers that the walk tells apart (ntstatus.h does not mix with windows.h).
constexpr NTSTATUS kNameNotFound = static_cast<NTSTATUS>(0xC0000034L);
constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035L);
constexpr NTSTATUS kPathNotFound = static_cast<NTSTATUS>(0xC000003AL);
constexpr NTSTATUS kFileIsAFolder = static_cast<NTSTATUS>(0xC00000BAL);
constexpr NTSTATUS kNotAFolder = static_cast<NTSTATUS>(0xC0000103L);
constexpr NTSTATUS kNameInvalid = static_cast<NTSTATUS>(0xC0000033L);

// One part, which cannot climb or name the folder itself: the opens below never resolve more
// than that one name.
bool IsOnePart(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/") == std::string::npos;
}

// Enough to enter a folder, list it and ask about it; no FILE_SHARE_DELETE, so that nobody
// renames or replaces it while it is held.
constexpr ACCESS_MASK kFolderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ULONG kFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

HeldFault FaultOf(NTSTATUS status) {
  switch (status) {
    case kNameNotFound:
    case kPathNotFound:
      return HeldFault::Missing;
    case kFileIsAFolder:
    case kNotAFolder:
      return HeldFault::NotAFolder;
    case kNameInvalid:
      return HeldFault::NotOnePart;
    default:
      return HeldFault::System;
  }
}

// Opens or creates name relative to the folder handle root: one part, nothing of it followed
// where the system can help it (FILE_OPEN_REPARSE_POINT). The status is also left as the
// thread's last error, for callers that show the system's text.
NTSTATUS OpenBeneath(HANDLE root, const std::string& name, ACCESS_MASK access, ULONG sharing,
                     ULONG disposition, ULONG options, rtl::TWinHandle& opened) {
  std::vector<WCHAR> wide(name.size() + 1);
  const int length =
      name.empty() ? 0
                   : MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()),
                                         wide.data(), static_cast<int>(wide.size()));
  // An empty part names the folder itself; one that does not convert names nothing.
  if (length <= 0 || length > 0x7FFF) {
    SetLastError(ERROR_INVALID_NAME);
    return kNameNotFound;
  }
  UNICODE_STRING text;
  text.Buffer = wide.data();
  text.Length = text.MaximumLength = static_cast<USHORT>(length * sizeof(WCHAR));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  const NTSTATUS status = NtCreateFile(
      &h, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, sharing,
      disposition, options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (!NT_SUCCESS(status)) {
    SetLastError(RtlNtStatusToDosError(status));
    return status;
  }
  opened.Reset(h);
  return status;
}

// The path the system resolves the open h to; "" when it cannot say.
std::string FinalPath(HANDLE h) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleA(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (length == 0) return std::string();
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

// The one check of whatever is opened beneath a held folder, on its own handle: no reparse
// point, a folder exactly when one is wanted, and resolved to a path directly beneath the
// folder's. A check that cannot run refuses.
HeldFault CheckBeneath(HANDLE h, const std::string& folderFinal, bool wantFolder,
                       BY_HANDLE_FILE_INFORMATION& info, std::string& final) {
  if (!GetFileInformationByHandle(h, &info)) return HeldFault::System;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return HeldFault::Link;
  if (((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != wantFolder)
    return HeldFault::NotAFolder;
  final = FinalPath(h);
  if (final.empty()) return HeldFault::System;
  return IsPathBeneath(folderFinal, final, true) ? HeldFault::None : HeldFault::Link;
}

NTSTATUS CreateNewFile(HANDLE folder, const std::string& name, rtl::TWinHandle& file) {
  return OpenBeneath(folder, name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, FILE_CREATE,
                     FILE_NON_DIRECTORY_FILE, file);
}

}  // namespace

THeldFolder::THeldFolder(rtl::TWinHandle handle, std::string finalPath)
    : handle_(std::move(handle)), final_(std::move(finalPath)) {}

THeldFolder THeldFolder::Open(const std::string& path) {
  rtl::TWinHandle folder(::CreateFileA(path.c_str(), kFolderAccess, kFolderSharing, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder) {
    const DWORD error = GetLastError();
    return THeldFolder(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                           ? HeldFault::Missing
                           : HeldFault::System);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(folder.Get(), &info)) return THeldFolder(HeldFault::System);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return THeldFolder(HeldFault::NotAFolder);
  std::string final = FinalPath(folder.Get());
  if (final.empty()) return THeldFolder(HeldFault::System);
  return THeldFolder(std::move(folder), std::move(final));
}

THeldFolder THeldFolder::Enter(const std::string& name, bool make) const {
  if (!handle_) return THeldFolder(HeldFault::System);
  if (!IsOnePart(name)) return THeldFolder(HeldFault::NotOnePart);
  rtl::TWinHandle folder;
  const NTSTATUS status = OpenBeneath(handle_.Get(), name, kFolderAccess, kFolderSharing,
                                      make ? FILE_OPEN_IF : FILE_OPEN, FILE_DIRECTORY_FILE, folder);
  if (!NT_SUCCESS(status)) return THeldFolder(FaultOf(status));
  BY_HANDLE_FILE_INFORMATION info;
  std::string final;
  const HeldFault fault = CheckBeneath(folder.Get(), final_, true, info, final);
  if (fault != HeldFault::None) return THeldFolder(fault);
  return THeldFolder(std::move(folder), std::move(final));
}

THeldResult THeldFolder::NewFile(const std::string& name) const {
  THeldResult result;
  if (!handle_ || !IsOnePart(name)) {
    result.fault = handle_ ? HeldFault::NotOnePart : HeldFault::System;
    return result;
  }
  // A new name: one call, and the file is beneath the held folder by construction.
  NTSTATUS status = CreateNewFile(handle_.Get(), name, result.handle);
  if (NT_SUCCESS(status)) return result;
  if (status != kNameCollision) {
    result.fault = FaultOf(status);
    return result;
  }
  result.existed = true;
  {
    // An existing name: opened once, without following it and shared with nobody, checked on
    // that handle and deleted through it.
    rtl::TWinHandle existing;
    status = OpenBeneath(handle_.Get(), name, DELETE | FILE_READ_ATTRIBUTES, 0, FILE_OPEN,
                         FILE_NON_DIRECTORY_FILE, existing);
    // A name that exists but cannot be opened as a file is a dangling link or a folder.
    if (!NT_SUCCESS(status)) {
      const HeldFault fault = FaultOf(status);
      result.fault = fault == HeldFault::Missing ? HeldFault::Link : fault;
      return result;
    }
    BY_HANDLE_FILE_INFORMATION info;
    std::string final;
    result.fault = CheckBeneath(existing.Get(), final_, false, info, final);
    if (result.fault != HeldFault::None) return result;
    constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if ((info.dwFileAttributes & kKept) != 0 || info.nNumberOfLinks != 1) {
      result.fault = HeldFault::NotReplaceable;
      return result;
    }
    if (!DeleteThroughHandle(existing.Get())) {
      result.fault = HeldFault::System;
      return result;
    }
  }  // closed: the file is gone
  // Created anew, exclusively: should the name have come back meanwhile, it is refused.
  status = CreateNewFile(handle_.Get(), name, result.handle);
  if (!NT_SUCCESS(status))
    result.fault = status == kNameCollision ? HeldFault::NotReplaceable : FaultOf(status);
  return result;
}

bool DeleteThroughHandle(HANDLE h) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace uUtils
