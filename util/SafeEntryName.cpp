#include "util/SafeEntryName.h"

#include <cctype>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string AsciiUpper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The system resolves these names to devices in every folder, whatever follows the first
// dot; trailing spaces before the dot are ignored as well.
bool IsReservedDeviceName(const std::string& part) {
  std::string base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  base = AsciiUpper(base);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
      base == "CONOUT$")
    return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

bool IsSafePart(const std::string& part) {
  if (part == "..") return false;
  if (!part.empty() && (part.back() == '.' || part.back() == ' ')) return false;
  return !IsReservedDeviceName(part);
}

}  // namespace

bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || IsSeparator(name[0])) return false;
  for (char c : name) {
    if (c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  std::string part;
  for (char c : name) {
    if (IsSeparator(c)) {
      if (!IsSafePart(part)) return false;
      part.clear();
    } else {
      part += c;
    }
  }
  return IsSafePart(part);
}
