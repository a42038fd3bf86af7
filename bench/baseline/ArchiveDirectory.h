// Reads the directory of a data archive straight from its file, for the plain-copy yardstick:
// no shared reader state, the codec's directory walker over a file stream of its own.
#pragma once

#include <string>
#include <vector>

#include "archive/writer/DatWriter.h"

namespace bench {

// The records in file order. Throws std::runtime_error on a file that is not a complete
// archive, and the file stream's errors (rtl::Exception) on one that cannot be read.
std::vector<dat::DirRecord> ReadArchiveDirectory(const std::string& path);

}  // namespace bench
