#include "installer/InstallTarget.h"

#include <windows.h>

#include <vector>

#include "rtl/TextRoutines.h"
#include "util/uUtils.h"

namespace installer {
namespace {

// Empty when the system cannot resolve the path.
std::string FullPath(const std::string& path) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD length =
        GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return std::string();
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

}  // namespace

TargetPlace PlaceTarget(const std::string& target, const std::string& root) {
  if (target.empty() || root.empty()) return TargetPlace::Outside;
  const std::string fullRoot = FullPath(root);
  const std::string fullTarget = FullPath(target);
  if (fullRoot.empty() || fullTarget.empty()) return TargetPlace::Unresolved;
  const std::string prefix = IncludeBackslash(fullRoot);
  const bool inside = fullTarget.size() > prefix.size() &&
                      rtl::AnsiSameText(fullTarget.substr(0, prefix.size()), prefix);
  return inside ? TargetPlace::Inside : TargetPlace::Outside;
}

}  // namespace installer
