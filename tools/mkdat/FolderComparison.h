// mkdat verify --against DIR: every entry's bytes compared with the file of the folder it
// was packed from, and the folder's files that the archive lacks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "rtl/Streams.h"
#include "tools/mkdat/ArchiveInspector.h"
#include "tools/mkdat/SourceTree.h"

namespace mkdat {

struct FolderComparison {
  size_t same = 0;
  size_t differing = 0;           // other size or other bytes
  size_t missingFromFolder = 0;   // an entry without its file
  size_t missingFromArchive = 0;  // a file (or a name that cannot be packed) without entry
  std::vector<Finding> findings;  // one error per difference, naming the entry or file
};

// The folder is read as mkdat pack reads it (scan: the same --exclude patterns). Of entries
// with the same name the last one is compared, the one that ends up installed. The options
// resource is not compared: mkdat makes it from the flags and the folder's options file
// (converted to code page 1251), so it need not equal any file. Entries whose run is broken
// are left to the archive's own findings.
FolderComparison CompareWithFolder(rtl::TStream& archive, const ArchiveReport& report,
                                   const std::string& folder, const ScanOptions& scan);

}  // namespace mkdat
