#include "forms/AppTitle.h"

#include <windows.h>

#include "rtl/FileRoutines.h"

namespace forms {

std::string TitleFromProgramPath(const std::string& programPath) {
  // The program's path comes in the ANSI code page already, as every other path does.
  std::string name = rtl::ExtractFileName(programPath);
  name = name.substr(0, name.find('.'));
  if (name.size() > 1) CharLowerBuffA(&name[1], static_cast<DWORD>(name.size() - 1));
  return name;
}

}  // namespace forms
