// The folders of an installation run's targets: made where missing, and never entered where an
// existing one is a reparse point (a junction, a symbolic link, a mount point), which could
// lead outside the install folder.
#pragma once

#include <string>
#include <unordered_set>

namespace installer {

class TargetFolders {
 public:
  // root: the install folder with its trailing backslash; it is taken as it is.
  explicit TargetFolders(std::string root) : root_(std::move(root)) {}

  // Makes the folders between the install folder and target (a path below it) that are
  // missing, as creating the folder part with all its parents would: only backslashes end a
  // folder that is made, while an existing part before a slash is examined as well. Each folder
  // costs its calls once per run. False when an existing part is a reparse point; a part that
  // cannot be made ends the walk, and the file's creation then reports the failure.
  bool Prepare(const std::string& target);

 private:
  std::string root_;
  std::unordered_set<std::string> known_;  // folders below root_ made or found plain
  std::string last_;                       // the folder part of the last target fully walked
};

}  // namespace installer
