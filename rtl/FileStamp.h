// What tells a file's present state from an earlier one without reading it: its size and the
// times the system keeps for it.
#pragma once

#include <cstdint>
#include <string>

namespace rtl {

// Times are in 100 ns units since 1601-01-01 UTC, as the system's file times.
struct FileStamp {
  int64_t Size = 0;
  int64_t Written = 0;  // last write
  int64_t Created = 0;  // creation (POSIX: last status change)

  bool operator==(const FileStamp& other) const {
    return Size == other.Size && Written == other.Written && Created == other.Created;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// False when no file is at path (a folder does not count).
bool ReadFileStamp(const std::string& path, FileStamp& stamp);

// The present time on the clock of FileStamp's times.
int64_t FileClockNow();

// File times are kept only as finely as the file system keeps them (down to seconds on some),
// so a write in the same tick as an earlier look leaves the time unchanged. A stamp taken when
// the last write lies this long in the past tells any later write by a changed time.
inline constexpr int64_t kFileTimeSettle = 2 * 10000000LL;  // 2 s

}  // namespace rtl
