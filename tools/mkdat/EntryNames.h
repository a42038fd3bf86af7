// Rules for the names that the packer stores: one folder or file name at a time, and the
// whole backslash-separated entry name. Every message names the rule broken and the
// character or part that breaks it.
#pragma once

#include <string>

#include "util/EntryPath.h"
#include "util/SafeEntryName.h"

namespace mkdat {

// Why a single file or folder name (already in code page 1251) cannot be stored, or "" when
// it can. A name may not hold a separator, a control character or one of : * ? " < > |,
// which Windows file names cannot carry.
std::string ProblemWithPart(const std::string& ansiPart);

// Why a complete entry name cannot be stored, or "" when it can: longer than the format's
// 255 bytes, or a name the installer would refuse to write (its safety rules).
std::string ProblemWithEntryName(const std::string& ansiName);

// The rule of the installer's safety check that a name breaks, in words, such as
// "reserved device name CON in part \"con.txt\"".
std::string DescribeFault(const uUtils::EntryNameCheck& check);

// Why an entry cannot be written beneath a folder by the installer's way to a path, in words:
// it names a folder, or its path (pathLength characters, the folder's full path included)
// is longer than Windows' ANSI calls can name.
std::string DescribePathFault(uUtils::EntryPathFault fault, size_t pathLength);

// Why native text (UTF-8 in the POSIX build) has no code page 1251 form, naming the first
// character that has none, such as "character U+00E9 'é' has no code page 1251 form".
std::string WhyNotCp1251(const std::string& native);

// Control characters (below 0x20, and DEL) written as \n, \r, \t or \xNN, so that a message
// stays on one line; other bytes are kept.
std::string EscapeControls(const std::string& text);

// Code page 1251 bytes shown on the terminal: UTF-8 in the POSIX build, unchanged on
// Windows, with control characters escaped.
std::string Printable(const std::string& ansi);

}  // namespace mkdat
