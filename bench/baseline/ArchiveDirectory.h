// Reads the directory of a data archive straight from the file, for the plain-copy
// yardstick: no shared reader state, one read for the whole directory.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ArchiveEntry {
  std::string name;
  uint32_t size = 0;
  uint32_t offset = 0;
  bool scrambled = false;
};

// Throws std::runtime_error on a file that is not a complete archive.
std::vector<ArchiveEntry> ReadArchiveDirectory(HANDLE file);

}  // namespace bench
