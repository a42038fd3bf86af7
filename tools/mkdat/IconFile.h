// The form of a Windows icon file (.ico), checked before Setup.exe is built with it: the
// resource compiler takes any bytes and Explorer would show no icon.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/Streams.h"

namespace mkdat {

// Why the file is no icon file, or "" when it is one: a header of 0, 1 and an image count
// of at least one, then a directory entry of 16 bytes per image, each naming a run of the
// file past the directory that starts as a PNG or a bitmap header.
std::string WhyNotIcon(rtl::TStream& file);

}  // namespace mkdat
