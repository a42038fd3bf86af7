// Where an archive entry is written, and whether it may be.
#pragma once

#include <string>

namespace installer {

// True when target, resolved to a full path by the system, lies strictly inside the folder
// root (also resolved): the last check before an entry is written, after the name itself
// has passed IsSafeEntryName.
bool LiesInsideFolder(const std::string& target, const std::string& root);

}  // namespace installer
