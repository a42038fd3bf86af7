// Output of the driver's command line: the program's texts are ANSI (code page 1251 here),
// the terminal beside Wine expects UTF-8.
#pragma once

#include <string>

namespace uidriver {

std::string AnsiToUtf8(const std::string& ansi);
// Writes a line of UTF-8 (converted from ANSI) to stdout and flushes, so a script that reads
// the output sees each line at once.
void PrintLine(const std::string& ansi);

}  // namespace uidriver
