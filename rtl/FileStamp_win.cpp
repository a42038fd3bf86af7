// File stamps from the attributes the system keeps for a file.
#include <windows.h>

#include "rtl/FileStamp.h"

namespace rtl {

namespace {

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// High 1 and low 0 give 4294967296.
int64_t Join(DWORD high, DWORD low) {
  return static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
}

}  // namespace

bool ReadFileStamp(const std::string& path, FileStamp& stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  // The query succeeds for folders too, so they are turned away here, before stamp is changed.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  stamp.Size = Join(data.nFileSizeHigh, data.nFileSizeLow);
  stamp.Written = Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
  stamp.Created = Join(data.ftCreationTime.dwHighDateTime, data.ftCreationTime.dwLowDateTime);
  return true;
}

// The system time already counts 100 ns units from 1601 in UTC, so joining the halves is enough.
int64_t FileClockNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return Join(now.dwHighDateTime, now.dwLowDateTime);
}

}  // namespace rtl
