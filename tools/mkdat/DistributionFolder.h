// The distribution's folder, which a new distribution replaces as a whole: it may hold
// nothing but an earlier distribution, so that no file of the distributor's is lost with it.
#pragma once

#include <string>

namespace mkdat {

// Why the folder at path cannot be replaced by a distribution, or "" when it can: it is
// missing (and its parent is a folder or missing too), or a folder (not a link to one) that
// holds only plain files named Setup.exe, SHA256SUMS or *.dat. The message names the folder
// as "OUT_DIR path".
std::string WhyNotReplaceable(const std::string& path);

}  // namespace mkdat
