// Fuzzes the folder macros of the install folder template: the input is split at NUL bytes
// into the template and the five values ({win}, {temp}, {cur}, {sys}, {name}). The expansion
// must end, keep text without macros as it is, and replace each macro once, in row order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/FolderMacros.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> SplitAtNul(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 6)
      parts.emplace_back();
    else
      parts.back().push_back(static_cast<char>(data[i]));
  }
  parts.resize(6);
  return parts;
}

// Replaces every occurrence left to right without rescanning what was inserted.
std::string ReplaceAll(const std::string& s, const std::string& what, const std::string& with) {
  std::string out;
  size_t from = 0;
  for (size_t at; (at = s.find(what, from)) != std::string::npos; from = at + what.size())
    out.append(s, from, at - from).append(with);
  return out.append(s, from, std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = SplitAtNul(data, size);
  const uUtils::TFolderMacroValues values{parts[1], parts[2], parts[3], parts[4], parts[5]};
  const std::string result = uUtils::ExpandFolderMacros(parts[0], values);

  std::string expected = parts[0];
  const std::string programFiles = values.WindowsDir.substr(0, 1) + ":\\Program Files\\";
  const std::pair<const char*, std::string> rows[] = {
      {"{win}", values.WindowsDir}, {"{temp}", values.TempDir},     {"{cur}", values.ExeDir},
      {"{sys}", values.SystemDir},  {"{name}", values.DisplayName}, {"{pfile}", programFiles}};
  for (const auto& [macro, value] : rows) expected = ReplaceAll(expected, macro, value);
  if (expected.empty()) expected = values.ExeDir;
  Check(result == expected);
  if (parts[0].find('{') == std::string::npos && !parts[0].empty()) Check(result == parts[0]);
  return 0;
}
