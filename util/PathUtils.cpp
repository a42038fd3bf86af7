// Pure path logic of uUtils: no system calls, the same in every build.
#include "rtl/FileRoutines.h"
#include "rtl/TextRoutines.h"
#include "util/uUtils.h"

namespace uUtils {

namespace {

bool EndsWithBackslash(const std::string& s) { return !s.empty() && s.back() == '\\'; }

// "D:\x" and "D:" are absolute: the second character is the drive's colon.
bool HasDriveColon(const std::string& name) { return name.size() >= 2 && name[1] == ':'; }

}  // namespace

std::string IncludeBackslash(const std::string& s) { return EndsWithBackslash(s) ? s : s + '\\'; }

std::string ExcludeBackslash(const std::string& s) {
  return EndsWithBackslash(s) ? s.substr(0, s.size() - 1) : s;
}

void SplitFirst(std::string& s, const std::string& sep, std::string& head) {
  const std::string::size_type at = sep.empty() ? std::string::npos : s.find(sep);
  if (at == std::string::npos) {
    head = s;
    s.clear();
    return;
  }
  head = s.substr(0, at);
  s.erase(0, at + sep.size());
}

std::string ExpandRelativePath(const std::string& name, const std::string& base) {
  if (name.empty() || base.empty() || HasDriveColon(name)) return name;

  std::string rel = rtl::StringReplaceAll(name, "/", "\\");
  std::string b = IncludeBackslash(base);

  // Cut at every "..\" from the left: only the last piece is kept, and each cut that
  // still leaves text behind climbs one level. A trailing "..\" leaves nothing behind,
  // so it neither climbs nor drops the piece before it.
  int ups = 0;
  std::string head;
  do {
    SplitFirst(rel, "..\\", head);
    if (!rel.empty()) ++ups;
  } while (!rel.empty());
  rel = head;

  if (ups > 0) {
    b = ExcludeBackslash(b);
    for (int i = 0; i < ups; ++i) b = rtl::ExtractFileDir(b);  // the drive root is its own parent
    b = IncludeBackslash(b);
  }
  return b + rel;
}

bool IsPathBeneath(const std::string& folder, const std::string& path, bool directly) {
  if (folder.empty()) return false;
  const std::string prefix = IncludeBackslash(folder);
  if (path.size() <= prefix.size() || !rtl::AnsiSameText(path.substr(0, prefix.size()), prefix))
    return false;
  return !directly || path.find('\\', prefix.size()) == std::string::npos;
}

}  // namespace uUtils
