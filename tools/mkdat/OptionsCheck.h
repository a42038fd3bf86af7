// The options resource read as the installer will read it: split into lines, looked up by
// key, its folder template expanded by the installer's own ExpandFolderMacros with typical
// values for the machine-dependent folders. Finds what packs silently but goes wrong on
// the user's machine.
#pragma once

#include <string>
#include <vector>

namespace mkdat {

struct OptionsFindings {
  std::vector<std::string> warnings;  // the install works, but not as the text suggests
  std::vector<std::string> errors;    // the default install cannot work
};

// resource: the stored options (code page 1251); dataName: the archive's file name without
// its extension, the installer's fallback display name; entryNames: every stored name.
OptionsFindings CheckOptions(const std::string& resource, const std::string& dataName,
                             const std::vector<std::string>& entryNames);

}  // namespace mkdat
