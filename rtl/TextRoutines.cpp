// Portable text routines; lower-casing itself is per platform (LowerCase_win.cpp, Cp1251.cpp).
#include "rtl/TextRoutines.h"

namespace rtl {

// Lower-casing single-byte text keeps its length, so texts of different sizes are unequal without
// being converted.
bool AnsiSameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && AnsiLowerCase(a) == AnsiLowerCase(b);
}

std::string StringReplaceAll(const std::string& s, const std::string& from, const std::string& to) {
  // find would match an empty from at start each time without moving on, and the loop would not
  // end.
  if (from.empty()) return s;
  std::string out;
  size_t start = 0;
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, start)) {
    out.append(s, start, at - start).append(to);
    start = at + from.size();
  }
  out.append(s, start, std::string::npos);
  return out;
}

}  // namespace rtl
