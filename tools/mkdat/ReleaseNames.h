// The names of a distribution: the product's display name, as the installer will show it,
// and the archive's file name. Decided from the command line and the product's options file
// before anything is built, so that a product without options is refused at once.
#pragma once

#include <optional>
#include <string>

namespace mkdat {

struct NameRequest {
  std::optional<std::string> name;         // --name, native text
  std::optional<std::string> dirInstall;   // --dir-install, native text
  std::optional<std::string> datName;      // --dat-name, native text
  std::optional<std::string> optionsFile;  // the bytes of SOURCE_DIR's options.setup.txt
  std::string sourceFolderName;            // the last part of SOURCE_DIR
};

struct ReleaseNames {
  std::string display;  // native text; the archive's name when the options give none
  std::string dat;      // the archive's file name without ".dat", native text
  std::string problem;  // why the product is refused, "" when it is not
};

// The display name is --name, else the name line of the options file as the installer reads
// it (its first line whose key is "name" in any letter case). The archive's name is
// --dat-name, else the display name, else the source folder's name, with each character that
// Windows file names cannot hold (\ / : * ? " < > |) replaced by "_". A product with neither
// an options file nor both --name and --dir-install is refused: its installer would show no
// name and install into its own folder.
ReleaseNames DecideNames(const NameRequest& request);

}  // namespace mkdat
