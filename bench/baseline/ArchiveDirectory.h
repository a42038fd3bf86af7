// Reads the directory of a data archive straight from the file, for the plain-copy
// yardstick: no shared reader state, one read for the whole directory.
#pragma once

#include <windows.h>

#include <vector>

#include "archive/DatWriter.h"

namespace bench {

// The records in file order. Throws std::runtime_error on a file that is not a complete archive.
std::vector<dat::DirRecord> ReadArchiveDirectory(HANDLE file);

}  // namespace bench
