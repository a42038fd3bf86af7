// Creating the files of an installation run so that nothing outside the install folder is
// written: no link found in the folder is followed, and every created file is checked to
// lie below the folder once it is open.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "rtl/Streams.h"

namespace installer {

// The install folder as the system resolves it, links included, taken once per run.
class InstallRoot {
 public:
  explicit InstallRoot(const std::string& root);
  // True when the open file h lies below the folder. Where the system has no query for a
  // handle's path (before Windows Vista) only the checks by name and attributes remain, and
  // this is true.
  bool Holds(HANDLE h) const;

 private:
  bool checkable_ = false;
  std::string prefix_;  // the folder's final path with a trailing backslash; empty: unknown
};

// Creates target for writing, opened without sharing. A new name costs one CreateFileA; an
// existing one is replaced only when it is a plain file with a single name below the folder:
// it is deleted and created anew exclusively, so that a link is broken, never written
// through. A folder, a read-only, hidden or system file, a reparse point, a file with more
// than one name (a hard link) or one whose final path leaves the folder (a symbolic link,
// also a dangling one) throws EFCreateError("Cannot create file <target>"), as does a new
// file that turns out to lie outside the folder (a folder swapped for a link meanwhile),
// which is then removed again.
std::unique_ptr<rtl::TFileStream> CreateTargetFile(const std::string& target,
                                                   const InstallRoot& root);

}  // namespace installer
