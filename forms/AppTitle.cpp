#include "forms/AppTitle.h"

#include <windows.h>

#include <vector>

#include "rtl/FileRoutines.h"

namespace forms {

std::string TitleFromProgramPath(const std::string& programPath) {
  std::string name = rtl::ExtractFileName(programPath);
  if (!name.empty()) {
    std::vector<char> buffer(name.begin(), name.end());
    OemToCharBuffA(buffer.data(), buffer.data(), static_cast<DWORD>(buffer.size()));
    name.assign(buffer.begin(), buffer.end());
  }
  name = name.substr(0, name.find('.'));
  if (name.size() > 1) CharLowerBuffA(&name[1], static_cast<DWORD>(name.size() - 1));
  return name;
}

}  // namespace forms
