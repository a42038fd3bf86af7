// Where an archive entry is written, and whether it may be.
#pragma once

#include <string>

namespace installer {

enum class TargetPlace {
  Inside,     // strictly inside the install folder
  Outside,    // anywhere else, the folder itself included
  Unresolved  // the system cannot resolve the path (too long for it)
};

// Where target lies once the system resolves it and the folder root to full paths: the last
// check before an entry is written, after the name itself has passed IsSafeEntryName.
TargetPlace PlaceTarget(const std::string& target, const std::string& root);

}  // namespace installer
