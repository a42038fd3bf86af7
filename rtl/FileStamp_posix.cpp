// File stamps from stat, in the system's file-time units.
#include <sys/stat.h>

#include <ctime>

#include "rtl/FileStamp.h"
#include "rtl/PosixPath.h"

namespace rtl {

namespace {

constexpr int64_t kUnixEpochIn1601 = 11644473600LL;  // seconds from 1601 to 1970

// Moves to the 1601 epoch in seconds before scaling to 100 ns: 1.5 s after the start of 1970 gives
// 116444736015000000.
int64_t FromTimespec(const timespec& t) {
  return (static_cast<int64_t>(t.tv_sec) + kUnixEpochIn1601) * 10000000LL + t.tv_nsec / 100;
}

}  // namespace

bool ReadFileStamp(const std::string& path, FileStamp& stamp) {
  struct stat st {};
  // Both checks precede the first assignment, so stamp is untouched on false.
  if (::stat(ToPosixPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp.Size = static_cast<int64_t>(st.st_size);
  stamp.Written = FromTimespec(st.st_mtim);
  stamp.Created = FromTimespec(st.st_ctim);
  return true;
}

// Uses the wall clock, since a monotonic one could not be compared with file times.
int64_t FileClockNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return FromTimespec(now);
}

}  // namespace rtl
