// The scan of the folder to be packed: every file beneath it with its stored name, and every
// reason why it cannot be packed, found before anything is written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/mkdat/Exclude.h"
#include "tools/mkdat/OptionsResource.h"
#include "tools/mkdat/Platform.h"

namespace mkdat {

struct SourceFile {
  std::string storedName;  // code page 1251, parts separated by backslashes
  std::string diskPath;    // native path, also used to name the file in messages
  int64_t size = 0;
  // What the scan found: the path without links that is opened (diskPath, or where the link
  // at diskPath led), and the file's identity there, which the pack checks when it opens it.
  std::string openPath;
  NodeInfo scanned;
};

// The file opened for reading, only if it is still the one the scan checked
// (OpenScannedFile); an rtl::Exception naming it otherwise.
std::unique_ptr<rtl::TStream> OpenSourceFile(const SourceFile& file);

struct SourceTree {
  std::vector<SourceFile> files;          // sorted by stored name, byte by byte
  std::optional<SourceFile> optionsFile;  // options.setup.txt at the top, in any letter case
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  size_t excluded = 0;  // files and folders left out by --exclude
};

struct ScanOptions {
  bool followOutsideLinks = false;
  ExcludeList excludes;  // matched names are left out, and excluded folders not entered
};

// Walks root. Symbolic links are followed when they lead to a file or folder inside root,
// or anywhere with followOutsideLinks; a link that leads nowhere, or outside root without
// followOutsideLinks, is an error, and so is a folder reached again through a link into its
// own ancestors. Devices, sockets and FIFOs are errors. Folders without files are left out
// with a warning (the format stores files only), and so are names that differ only in
// letter case (on Windows the later entry replaces the earlier one).
SourceTree ScanSourceTree(const std::string& root, const ScanOptions& options);
SourceTree ScanSourceTree(const std::string& root, bool followOutsideLinks = false);

}  // namespace mkdat
