// The one way from an archive entry's name to an open new file of the installation run. The
// install folder is held open for the whole run, and the folders on the way to the current
// entry while it is written, each checked on its own handle whenever it is entered, and every
// file is created exclusively relative to the handle of its folder (util/HeldTree_win.h, the
// walk the packer's extraction shares, and util/HeldFolder_win.h: how, and why that keeps
// links planted in the folder, or swapped in during the run, from leading the run outside it).
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "rtl/Streams.h"
#include "util/HeldFolder_win.h"
#include "util/HeldTree_win.h"

namespace installer {

// A file the run has just created, open for reading and writing and shared with nobody.
class TNewFile : public rtl::TFileStream {
 public:
  TNewFile(const std::string& path, rtl::TWinHandle handle);
  // Removes the file through its own handle, never by its name: it is gone once the stream
  // is closed. False when the system refuses, and the file then stays.
  bool Discard();

 private:
  HANDLE handle_;  // owned by the stream
};

class InstallFolder {
 public:
  // folder: the text of the folder field, as typed.
  explicit InstallFolder(std::string folder);

  // Holds the folder: an existing one is opened (links on the way to it are the user's
  // choice and followed); a missing one is created with all its missing parents as
  // rtl::ForceDirectories does, its own level made beneath its parent's handle and held from
  // the moment it exists. False when a level cannot be made; an empty or relative text whose
  // chain of parents runs out throws EInOutError("Unable to create directory").
  bool OpenOrMake();

  // The entry name (one that passed uUtils::IsSafeEntryName) created as a new file below the
  // folder, split as util/EntryPath.h says: backslashes and slashes both separate its parts,
  // but only a folder before a backslash is made when missing, and only one whose path has
  // fewer than 248 characters (as CreateDirectoryA would); consecutive entries of one folder
  // cost its calls once. A name that
  // exists is replaced only when it is a plain file with a single name: deleted through its
  // handle and created anew. Anything else throws EFCreateError("Cannot create file
  // <folder>\<name>"): a link or reparse point met on the way or at the name, a folder, a
  // read-only, hidden or system file, a hard link, a folder that is missing after a slash or
  // cannot be made, a path of MAX_PATH characters or more (the ANSI calls could not name the
  // file), or a folder that could not be held.
  std::unique_ptr<TNewFile> Create(const std::string& name);

  const std::string& Text() const { return folder_; }

 private:
  std::string folder_;
  std::string root_;  // folder_ with its trailing backslash: targets are root_ + name
  uUtils::THeldTree tree_;
};

}  // namespace installer
