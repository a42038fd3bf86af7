// The folder macros of the install folder template.
#pragma once

#include <string>

namespace uUtils {

// The values that the macros stand for; folders end with a backslash.
struct TFolderMacroValues {
  std::string WindowsDir;   // {win}; its first character also gives the drive of {pfile}
  std::string TempDir;      // {temp}
  std::string ExeDir;       // {cur}, and the result of an empty template
  std::string SystemDir;    // {sys}
  std::string DisplayName;  // {name}
};

// Replaces {win}, {temp}, {cur}, {sys}, {name} and {pfile}, in that order, each everywhere,
// case-sensitively; a replacement holding a later macro is expanded by that later one. An
// empty result becomes the installer's folder. Nothing else is normalised.
std::string ExpandFolderMacros(const std::string& pattern, const TFolderMacroValues& values);

}  // namespace uUtils
