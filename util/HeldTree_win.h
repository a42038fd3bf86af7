// The walk from a held folder to an entry's new file, shared by the installer and the packer's
// extraction on Windows: the entry's name split by util/EntryPath.h, each folder on the way
// entered (or made) beneath the one above and held (util/HeldFolder_win.h), the file created
// exclusively beneath the last.
//
// Only the folders on the way to the current entry are held, not every folder the run ever
// entered: under Wine each held folder costs a descriptor, and an archive of 100,000 folders
// must not run out of them. Consecutive entries of one folder reuse its handles, and an
// archive in the packer's order (sorted byte by byte, so a folder's entries are consecutive)
// enters each folder once. A folder left and met again later is entered again, and so checked
// again on its new handle: it may have been renamed or replaced while it was not held.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "util/HeldFolder_win.h"

namespace uUtils {

class THeldTree {
 public:
  THeldTree() = default;
  // root: the folder held; rootLength: the length of its full path with its trailing
  // backslash, which the entry limits count from (0 when unknown: every file is refused).
  THeldTree(THeldFolder root, size_t rootLength);

  explicit operator bool() const { return static_cast<bool>(root_); }
  const THeldFolder& Root() const { return root_; }

  // The entry's file (a name that passed IsSafeEntryName) created new beneath the root, as
  // THeldFolder::NewFile creates it beneath its folder; the folders on the way are entered,
  // or made where SplitEntryPath says so. The fault names the step that failed.
  THeldResult NewFile(const std::string& name);

 private:
  THeldFolder root_;
  size_t rootLength_ = 0;
  // The folders of the last entry, from the root down, each by its part of the name.
  std::vector<std::pair<std::string, THeldFolder>> chain_;
};

}  // namespace uUtils
