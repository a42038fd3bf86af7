// Names of table cases that stay unique, stable and plain in test listings.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>

namespace test_names {

// Letters and digits as they are, every other byte as _XX: distinct texts give distinct
// names, whatever bytes they hold.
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

// Several fields, each Plain, joined by "__" (which Plain itself never writes).
template <typename... More>
std::string Plain(const std::string& first, const More&... more) {
  return (Plain(first) + ... + ("__" + Plain(std::string(more))));
}

// An English label as one word: "a UTF-8 file" -> "AUTF8File", "name with <" -> "NameWith_3C".
// Spaces, dashes and underscores break words; other punctuation is kept as _XX, so labels that
// differ only in it stay distinct.
inline std::string Camel(const std::string& label) {
  std::string out;
  bool upper = true;
  for (unsigned char ch : label) {
    if (std::isalnum(ch)) {
      out += static_cast<char>(upper ? std::toupper(ch) : ch);
      upper = false;
    } else if (ch == ' ' || ch == '-' || ch == '_') {
      upper = true;
    } else {
      out += Plain(std::string(1, static_cast<char>(ch)));
      upper = true;
    }
  }
  return out.empty() ? "empty" : out;
}

// Name generators for INSTANTIATE_TEST_SUITE_P from one field of the case.
template <typename Case, typename Field>
auto PlainOf(Field Case::*field) {
  return [field](const auto& info) { return Plain(std::string(info.param.*field)); };
}
template <typename Case, typename Field>
auto CamelOf(Field Case::*field) {
  return [field](const auto& info) { return Camel(std::string(info.param.*field)); };
}

}  // namespace test_names
