/*
 * Splits a text into lines and looks up key=value entries among them. SetText replaces the list
 * that operator[] and Values read.
 */
#include "rtl/StringList.h"

#include "rtl/Errors.h"
#include "rtl/TextRoutines.h"

namespace rtl {

const std::string& TStringList::operator[](int index) const {
  if (index < 0 || index >= Count()) ThrowListIndexError(index);
  return items_[static_cast<size_t>(index)];
}

void TStringList::SetText(const char* text, size_t length) {
  items_.clear();
  size_t end = 0;
  while (end < length && text[end] != '\0') ++end;

  size_t start = 0;
  size_t i = 0;
  while (i < end) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    // The line is what lies between start and the break, empty when two breaks meet: "a\r\n\nb"
    // gives "a", "" and "b".
    items_.emplace_back(text + start, i - start);
    // CR LF is one break; any other pair (LF CR included) is two.
    if (c == '\r' && i + 1 < end && text[i + 1] == '\n') ++i;
    start = ++i;
  }
  if (start < end) items_.emplace_back(text + start, end - start);
}

std::string TStringList::Values(const std::string& key) const {
  for (const auto& line : items_) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (AnsiSameText(line.substr(0, eq), key)) return line.substr(eq + 1);
  }
  // Callers cannot tell this from a key that is present with nothing after its "=".
  return std::string();
}

}  // namespace rtl
