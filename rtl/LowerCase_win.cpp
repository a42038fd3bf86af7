// Lower-casing by the user's locale for the ANSI code page.
#include <windows.h>

#include "rtl/TextRoutines.h"

namespace rtl {

std::string AnsiLowerCase(const std::string& s) {
  std::string out(s);
  if (!out.empty()) CharLowerBuffA(&out[0], static_cast<DWORD>(out.size()));
  return out;
}

}  // namespace rtl
