// mkdat extract: writes an archive's entries beneath a folder with the installer's safety
// rules: an unsafe name (absolute, "..", a device name, ...) is skipped with a warning, and
// nothing is written outside the folder, not even through a symbolic link planted in it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mkdat {

struct ExtractResult {
  size_t written = 0;
  size_t skipped = 0;
};

// Entries are written in directory order, so of two with the same name the later one stays,
// as with the installer. A name becomes a path as the installer makes it (EntryWriter,
// util/EntryPath.h), and only a plain file with one name is replaced. Problems are appended to
// errors (the run goes on with the next entry where it can). Of a directory cut short the records
// read before the cut are written, and the cut is an error; an archive whose header is
// broken writes nothing.
ExtractResult ExtractArchive(const std::string& archivePath, const std::string& destDir,
                             std::vector<std::string>& warnings, std::vector<std::string>& errors);

}  // namespace mkdat
