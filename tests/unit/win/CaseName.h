// Names of table cases that stay unique and plain in test listings: letters and digits as
// they are, every other byte as _XX.
#pragma once

#include <cstdio>
#include <string>

namespace test_names {

inline std::string Plain(const std::string& text) {
  std::string out;
  for (unsigned char ch : text) {
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) {
      out += static_cast<char>(ch);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "_%02X", ch);
      out += hex;
    }
  }
  return out.empty() ? "empty" : out;
}

}  // namespace test_names
