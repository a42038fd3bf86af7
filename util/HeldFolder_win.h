// Folders held open by their handles, and the folders and files made beneath them relative to
// those handles: the one way the installer and the packer's extraction write below a folder
// without following a link planted in it.
//
// A held folder is opened without FILE_SHARE_DELETE, so no Windows program can rename or
// replace it while it is held. Everything beneath it is opened by one name relative to its
// handle (NtCreateFile with a root directory), so a folder of the path swapped for a link,
// even from a side that ignores sharing (the Linux side of Wine), changes nothing: the handle
// still names the folder that was checked. Each folder entered and each existing file about to
// be replaced is checked on its own handle: a reparse point is refused, and the path the
// system resolves the handle to must lie directly beneath the held folder's (a link that the
// system followed although asked not to, as Wine does, leads elsewhere).
#pragma once

#include <windows.h>

#include <string>

#include "rtl/WinHandle.h"

namespace uUtils {

// Why a step beneath a held folder did not succeed.
enum class HeldFault {
  None,
  NotOnePart,      // a name that is not one plain part: empty, ".", "..", or holding a separator
  Missing,         // no such name, and it was not to be made
  NotAFolder,      // a file where a folder was to be entered, a folder where a file is made
  Link,            // a reparse point, or a name the system resolves to somewhere else
  NotReplaceable,  // an existing file the replace rule keeps: read-only, hidden, system, or
                   // a file with more than one name
  System,          // refused by the system (access, sharing, a name it cannot hold, ...)
  NoFileName,      // an entry name that ends in a separator (or is empty): it names a folder
  TooLong,         // an entry whose path the ANSI calls could not name (util/EntryPath.h)
};

// What a name below a held folder became: a handle, or the fault that stopped it.
struct THeldResult {
  rtl::TWinHandle handle;
  HeldFault fault = HeldFault::None;
  bool existed = false;  // the file's name was there already: the fault is about what is there
};

class THeldFolder {
 public:
  THeldFolder() = default;

  // The folder at path, held. Links on the way to it are followed: the path is the caller's
  // choice; only what lies beneath it is guarded.
  static THeldFolder Open(const std::string& path);

  explicit operator bool() const { return static_cast<bool>(handle_); }
  HeldFault Fault() const { return fault_; }
  HANDLE Get() const { return handle_.Get(); }

  // The folder name directly beneath this one, entered, or made first when make and missing;
  // a folder made is held from the moment it exists, and checked like one that was there.
  THeldFolder Enter(const std::string& name, bool make) const;

  // The file name directly beneath this one, created exclusively and opened for reading,
  // writing and deleting, shared with nobody; a link at that name is never followed. An
  // existing name is replaced only when it is a plain file with a single name directly
  // beneath this folder: opened once, checked on that handle, deleted through it, and
  // created anew exclusively.
  THeldResult NewFile(const std::string& name) const;

 private:
  THeldFolder(rtl::TWinHandle handle, std::string finalPath);
  explicit THeldFolder(HeldFault fault) : fault_(fault) {}

  rtl::TWinHandle handle_;
  std::string final_;  // the path the system resolves the handle to
  HeldFault fault_ = HeldFault::None;
};

// Marks the file open through h for deletion when its last handle closes: through the handle,
// never by its name, which may lead somewhere else by now. h needs DELETE access.
bool DeleteThroughHandle(HANDLE h);

}  // namespace uUtils
