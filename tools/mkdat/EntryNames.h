// Rules for the names that the packer stores: one folder or file name at a time, and the
// whole backslash-separated entry name.
#pragma once

#include <string>

namespace mkdat {

// Why a single file or folder name (already in code page 1251) cannot be stored, or "" when
// it can. A name may not hold a separator, a control character or one of : * ? " < > |,
// which Windows file names cannot carry.
std::string ProblemWithPart(const std::string& ansiPart);

// Why a complete entry name cannot be stored, or "" when it can: longer than the format's
// 255 bytes, or a name the installer would refuse to write (its safety rules).
std::string ProblemWithEntryName(const std::string& ansiName);

// Code page 1251 bytes shown on the terminal: UTF-8 in the POSIX build, unchanged on
// Windows; control characters appear as \xNN so that one name stays on one line.
std::string Printable(const std::string& ansi);

}  // namespace mkdat
