/*
 * Resolves both paths first, then decides by comparing text: the target must begin with the root's
 * full path.
 */
#include "installer/InstallTarget.h"

#include "rtl/TextRoutines.h"
#include "util/SystemPaths_win.h"
#include "util/uUtils.h"

namespace installer {

TargetPlace PlaceTarget(const std::string& target, const std::string& root) {
  // Empty input counts as Outside, never as Unresolved.
  if (target.empty() || root.empty()) return TargetPlace::Outside;
  const std::string fullRoot = uUtils::FullPathOf(root);
  const std::string fullTarget = uUtils::FullPathOf(target);
  if (fullRoot.empty() || fullTarget.empty()) return TargetPlace::Unresolved;
  // The closing backslash keeps siblings out: C:\App2\x does not begin with C:\App\.
  const std::string prefix = uUtils::IncludeBackslash(fullRoot);
  const bool inside = fullTarget.size() > prefix.size() &&
                      rtl::AnsiSameText(fullTarget.substr(0, prefix.size()), prefix);
  return inside ? TargetPlace::Inside : TargetPlace::Outside;
}

}  // namespace installer
