/*
 * Turns ANSI text into UTF-8 by way of UTF-16, as the Windows conversion calls have UTF-16 on one
 * side, and prints it a line at a time.
 */
#include "tests/harness/uidriver/Console.h"

#include <windows.h>

#include <cstdio>

namespace uidriver {

std::string AnsiToUtf8(const std::string& ansi) {
  if (ansi.empty()) return {};
  // The first call only measures. Given an explicit length, it counts no terminator, so the string
  // gets exactly the text's size.
  const int wide =
      MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(), wide);
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), n, nullptr, nullptr);
  return out;
}

void PrintLine(const std::string& ansi) {
  const std::string line = AnsiToUtf8(ansi) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace uidriver
