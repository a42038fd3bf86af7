// The scan of the folder to be packed: every file beneath it with its stored name, and every
// reason why it cannot be packed, found before anything is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/mkdat/OptionsResource.h"

namespace mkdat {

struct SourceFile {
  std::string storedName;  // code page 1251, parts separated by backslashes
  std::string diskPath;    // native path, also used to name the file in messages
  int64_t size = 0;
};

struct SourceTree {
  std::vector<SourceFile> files;          // sorted by stored name, byte by byte
  std::optional<SourceFile> optionsFile;  // options.setup.txt at the top, in any letter case
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
};

// Walks root. Symbolic links are followed when they lead to a file or folder inside root
// (a folder reached again through a link into its own ancestors is an error); links that
// lead outside root or nowhere are errors. Devices, sockets and FIFOs are errors. Folders
// without files are left out with a warning: the format stores files only.
SourceTree ScanSourceTree(const std::string& root);

}  // namespace mkdat
