// The application title derived from the program file's name.
#pragma once

#include <string>

namespace forms {

// The name without its folder (ANSI code page, as the system gives it), cut at its first "."
// and lower-cased after the first character by the user's locale:
// C:\Distr\SETUP.EXE -> Setup, MY.SETUP.EXE -> My.
std::string TitleFromProgramPath(const std::string& programPath);

}  // namespace forms
