// An ordered list of texts, filled from a text by line splitting.
#pragma once

#include <string>
#include <vector>

namespace rtl {

class TStringList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Index outside 0..Count()-1 throws EListError("List index out of bounds (<i>)").
  const std::string& operator[](int index) const;
  void Add(std::string s) { items_.push_back(std::move(s)); }
  void Clear() { items_.clear(); }
  const std::vector<std::string>& Items() const { return items_; }

  // Replaces the content by the lines of text: a line ends at CR, LF or the pair CR LF;
  // LF CR is two breaks; a last line without a break counts; a break at the very end
  // adds no empty line; the text ends at its first NUL byte.
  void SetText(const char* text, size_t length);
  void SetText(const std::string& text) { SetText(text.data(), text.size()); }

  // key=value lookup: the first line whose text before its first "=" equals key,
  // ignoring case by the user's locale, gives all the text after that "=", verbatim.
  // Lines without "=" never match; no match gives "".
  std::string Values(const std::string& key) const;

 private:
  std::vector<std::string> items_;
};

}  // namespace rtl
