/*
 * Expands a folder template by running one replacement per macro over the same working string.
 */
#include "util/FolderMacros.h"

#include "rtl/TextRoutines.h"

namespace uUtils {

std::string ExpandFolderMacros(const std::string& pattern, const TFolderMacroValues& values) {
  const std::string programFiles = values.WindowsDir.substr(0, 1) + ":\\Program Files\\";
  const std::pair<const char*, const std::string*> macros[] = {
      {"{win}", &values.WindowsDir}, {"{temp}", &values.TempDir},     {"{cur}", &values.ExeDir},
      {"{sys}", &values.SystemDir},  {"{name}", &values.DisplayName}, {"{pfile}", &programFiles},
  };
  std::string s = pattern;
  for (const auto& [macro, value] : macros) s = rtl::StringReplaceAll(s, macro, *value);
  // Also reached when the template holds nothing but macros whose values are empty.
  return s.empty() ? values.ExeDir : s;
}

}  // namespace uUtils
