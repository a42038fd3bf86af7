// The POSIX build takes Windows-form paths and maps their backslashes to slashes.
#pragma once

#include <string>

namespace rtl {

std::string ToPosixPath(const std::string& path);

}  // namespace rtl
