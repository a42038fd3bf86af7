// Paths, well-known folders, folder listing, the shell's folder picker and execute service.
// All paths are Windows paths in the ANSI code page; folders come with a trailing backslash.
#pragma once

#include <string>

#include "rtl/StringList.h"

namespace uUtils {

// Pure path logic (PathUtils.cpp), portable.
std::string IncludeBackslash(const std::string& s);
std::string ExcludeBackslash(const std::string& s);
// Cuts s at the first occurrence of sep: head := before it, s := after it;
// without sep: head := s, s := "".
void SplitFirst(std::string& s, const std::string& sep, std::string& head);
std::string ExpandRelativePath(const std::string& name, const std::string& base);
// True when path lies strictly inside folder (not the folder itself), both absolute and
// resolved, letters compared without regard to case; with directly, in folder itself and not
// in a folder below it. The one containment check of the program and the packer.
bool IsPathBeneath(const std::string& folder, const std::string& path, bool directly = false);

// System services (Windows; the POSIX build has GetExeDir only, in the same form).
std::string GetExeDir();
std::string GetTempDir();
std::string GetSystemDir();
std::string GetWindowsDir();
bool ListFiles(const std::string& dir, const std::string& mask, rtl::TStringList& list);
// The picker and the execute service load the shell when first called and start OLE on the
// calling thread (the window's) for the rest of the process: the picker's new style needs it,
// the shell's extensions may. Without the shell the picker picks nothing and the execute
// service fails with SE_ERR_DLLNOTFOUND.
std::string BrowseForFolder(const std::string& title);
int ShellOpen(const std::string& file, const std::string& params, const std::string& verb);

}  // namespace uUtils
