#include "tools/mkdat/EntryNames.h"

#include <cstdio>

#include "archive/DatFormat.h"
#include "tools/mkdat/Platform.h"
#include "util/SafeEntryName.h"

namespace mkdat {

std::string ProblemWithPart(const std::string& ansiPart) {
  for (char ch : ansiPart) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == '/') return "the name holds a path separator (\\ or /)";
    if (c < 0x20) return "the name holds a control character";
    if (c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
      return std::string("the name holds '") + ch + "', which Windows file names cannot hold";
  }
  return "";
}

std::string ProblemWithEntryName(const std::string& ansiName) {
  if (ansiName.size() > static_cast<size_t>(dat::kMaxNameLength))
    return "the stored name is " + std::to_string(ansiName.size()) +
           " bytes long; the archive format allows 255";
  if (!IsSafeEntryName(ansiName))
    return "the installer would not write this name (a reserved device name such as CON or "
           "NUL, or a part ending in a dot or a space)";
  return "";
}

std::string Printable(const std::string& ansi) {
  std::string escaped;
  for (char ch : ansi) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      escaped += hex;
    } else {
      escaped += ch;
    }
  }
  return AnsiToNative(escaped);
}

}  // namespace mkdat
