// Path splitting and file-system routines. Paths are Windows paths in the ANSI code page;
// backslash and colon separate their parts. A relative path is taken relative to the
// process's current folder.
#pragma once

#include <functional>
#include <string>

namespace rtl {

// Everything up to and including the last backslash or colon; empty if there is neither.
std::string ExtractFilePath(const std::string& path);
// Everything after the last backslash or colon.
std::string ExtractFileName(const std::string& path);
// The text before the last "." that stands after the last backslash or colon.
std::string RemoveFileExt(const std::string& path);
// Parent folder: C:\A\B -> C:\A, C:\A -> C:\, C:\ -> C:\, C: -> C:, \A -> \, no separator -> "".
std::string ExtractFileDir(const std::string& path);

bool FileExists(const std::string& path);       // an existing file, not a folder
bool DirectoryExists(const std::string& path);  // an existing folder
bool CreateDir(const std::string& path);        // one level; false when it cannot be created
// Creates a folder with all its missing parents. An empty path throws
// EInOutError("Unable to create directory"). True when every level exists or was made.
bool ForceDirectories(const std::string& path);

// The folder queries ForceDirectories makes, replaceable so that its walk can be followed.
struct FolderOps {
  std::function<bool(const std::string&)> exists;  // an existing folder
  std::function<bool(const std::string&)> create;  // one level made
};
bool ForceDirectories(const std::string& path, const FolderOps& ops);

}  // namespace rtl
