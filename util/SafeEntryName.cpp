#include "util/SafeEntryName.h"

#include <cctype>

namespace uUtils {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string AsciiUpper(std::string s) {
  // The cast matters: toupper is undefined for negative values, which a signed char above 0x7F
  // would give.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The device that part names, or "". The system resolves these names to devices in every
// folder, whatever follows the first dot; trailing spaces before the dot are ignored as well.
std::string ReservedDeviceName(const std::string& part) {
  // Cuts at the first dot, not the last: "nul .tar.gz" becomes "nul ", then "nul", then "NUL".
  std::string base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  base = AsciiUpper(base);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
      base == "CONOUT$")
    return base;
  // The exact length lets "COM10" pass as an ordinary name.
  const bool numbered = base.size() == 4 &&
                        (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
                        base[3] >= '1' && base[3] <= '9';
  return numbered ? base : std::string();
}

EntryNameCheck CheckPart(const std::string& part) {
  EntryNameCheck check;
  check.part = part;
  // Must precede the trailing-dot test, which would also match "..".
  if (part == "..") {
    check.fault = EntryNameFault::DotDot;
  } else if (!part.empty() && part.back() == '.') {
    check.fault = EntryNameFault::TrailingDot;
  } else if (!part.empty() && part.back() == ' ') {
    check.fault = EntryNameFault::TrailingSpace;
  } else {
    check.device = ReservedDeviceName(part);
    if (!check.device.empty()) check.fault = EntryNameFault::DeviceName;
  }
  return check;
}

}  // namespace

EntryNameCheck CheckEntryName(const std::string& name) {
  EntryNameCheck check;
  if (name.empty()) {
    check.fault = EntryNameFault::Empty;
    return check;
  }
  if (IsSeparator(name[0])) {
    check.fault = EntryNameFault::Absolute;
    return check;
  }
  for (char c : name) {
    if (c == ':' || static_cast<unsigned char>(c) < 0x20) {
      check.fault = c == ':' ? EntryNameFault::Colon : EntryNameFault::Control;
      check.ch = c;
      return check;
    }
  }
  std::string part;
  for (char c : name) {
    if (IsSeparator(c)) {
      check = CheckPart(part);
      if (check.fault != EntryNameFault::None) return check;
      part.clear();
    } else {
      part += c;
    }
  }
  // No separator follows the last part, so the loop has not checked it.
  return CheckPart(part);
}

bool NamesDevice(const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsSeparator(path[i])) continue;
    if (!ReservedDeviceName(path.substr(start, i - start)).empty()) return true;
    start = i + 1;
  }
  return false;
}

bool IsSafeEntryName(const std::string& name) {
  return CheckEntryName(name).fault == EntryNameFault::None;
}

}  // namespace uUtils
