// The product version of a distribution as Setup.exe's version information holds it.
#pragma once

#include <string>

namespace mkdat {

struct VersionForm {
  std::string version;  // the normal form, "2.1.0"; empty when the text is refused
  std::string problem;  // why the text is refused, "" when it is not
};

// X.Y.Z or X.Y.Z.W, each part a decimal number 0 to 65535; a release tag's leading "v" or
// "V" is dropped (v2.1.0 is 2.1.0) and so are leading zeros (01.2.3 is 1.2.3), which the
// resource compiler would read as octal.
VersionForm NormalVersion(const std::string& text);

}  // namespace mkdat
