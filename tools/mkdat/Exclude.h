// --exclude PATTERN as tar reads it: a shell glob (* ? [...], \ quotes the next character)
// that leaves out a file or folder when it matches the file's own name or its path relative
// to the source folder ("/"-separated); "*" also matches "/". Matching is case-sensitive
// and works on the names as the system gives them (UTF-8 characters count as one for "?").
#pragma once

#include <string>
#include <vector>

namespace mkdat {

// True when the glob matches the whole of text.
bool GlobMatches(const std::string& pattern, const std::string& text);

class ExcludeList {
 public:
  ExcludeList() = default;
  explicit ExcludeList(std::vector<std::string> patterns) : patterns_(std::move(patterns)) {}
  bool Empty() const { return patterns_.empty(); }
  // name: the last part of relativePath.
  bool Excludes(const std::string& name, const std::string& relativePath) const;

 private:
  std::vector<std::string> patterns_;
};

}  // namespace mkdat
