// The options resource options.setup.txt: lines key=value in code page 1251, CR LF.
#pragma once

#include <optional>
#include <string>

namespace mkdat {

// Stored in lower case: the installer looks it up by its lower-cased name.
inline constexpr char kOptionsName[] = "options.setup.txt";

// Values given on the command line, already in code page 1251.
struct OptionFlags {
  std::optional<std::string> name;        // --name
  std::optional<std::string> dirInstall;  // --dir-install
  bool Any() const { return name || dirInstall; }
};

// The text of an options file from disk in code page 1251. A file in UTF-8 (what Linux
// editors write; a leading byte-order mark is dropped) is converted; any other file is taken
// to be code page 1251 already and kept byte for byte. Throws rtl::Exception when UTF-8 text
// holds a character that code page 1251 cannot represent.
std::string OptionsFileAsAnsi(const std::string& bytes);

// The resource's bytes, or nothing when there are neither flags nor a file. Without flags the
// file is stored as it is (after OptionsFileAsAnsi). With flags, their lines come first
// (name, then dir_install) and the file's lines follow, less those whose key a flag gives:
// the installer takes the first line of a key, so the flags win for their keys and the
// file's other lines are kept. A flag value holding a line break throws rtl::Exception.
std::optional<std::string> BuildOptionsResource(const OptionFlags& flags,
                                                const std::optional<std::string>& fileBytes);

}  // namespace mkdat
