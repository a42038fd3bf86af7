// Validation of archive entry names before they become paths under the install folder.
// Portable and pure: it looks at the name only. The installer adds a second check on the
// resolved full path, which only the system can make.
#pragma once

#include <string>

namespace uUtils {

// True when name is a relative path that stays under the folder it is appended to and
// names an ordinary file there. Rejected:
//  - an empty name (the target would be the folder itself);
//  - an absolute name: a leading backslash or slash (also \\server\share, \\?\, \\.\),
//    or a drive prefix (a ":" as second character);
//  - a ":" anywhere (drive-relative names, alternate data streams);
//  - a control character (below 0x20);
//  - a part ".." between backslashes or slashes;
//  - a part ending in a dot or a space (the system strips them, so "...", ". " or "a."
//    would name something other than what was checked);
//  - a part that is a reserved device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9,
//    CONIN$, CONOUT$), in any letter case, with or without an extension.
// Length is not limited here: the file system refuses what it cannot hold.
bool IsSafeEntryName(const std::string& name);

// True when a part of path between backslashes or slashes is a reserved device name by the
// rule above (CON, aux.txt, "lpt1 ", ...). For a folder the user gives, whose other parts
// (a drive, "..", a trailing space) are the system's to resolve.
bool NamesDevice(const std::string& path);

// Which of the rules above a name breaks, for tools that explain a refusal.
enum class EntryNameFault {
  None,
  Empty,
  Absolute,       // leading backslash or slash
  Colon,          // ch is ':'
  Control,        // ch is the control character
  DotDot,         // part is ".."
  TrailingDot,    // part ends in a dot
  TrailingSpace,  // part ends in a space
  DeviceName,     // part names the device `device` (upper case: CON, COM1, ...)
};

struct EntryNameCheck {
  EntryNameFault fault = EntryNameFault::None;
  char ch = 0;
  std::string part;
  std::string device;
};

// The first rule that name breaks, scanning as IsSafeEntryName does.
EntryNameCheck CheckEntryName(const std::string& name);

}  // namespace uUtils
