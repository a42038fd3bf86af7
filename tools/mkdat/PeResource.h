// One resource of a Windows program file read from its bytes, without the system's loader:
// how mkdat verify --setup finds the pin a distribution's Setup.exe carries (the RCDATA
// resource "PIN", installer/PinResource.h). Portable, and bounded against any bytes: every
// offset and size is checked against the file before it is used, and the resource tree is
// walked its three levels (type, name, language) only, so a malformed file gives a reason,
// never a read outside it.
#pragma once

#include <cstdint>
#include <string>

namespace mkdat {

struct PeResource {
  enum class Status {
    Found,     // bytes holds the resource
    Missing,   // a well-formed program file without it
    Malformed  // problem says what is wrong
  };
  Status status = Status::Missing;
  std::string bytes;
  std::string problem;
};

// The resource of type id type (10 for RCDATA) and of the name (ASCII, any letter case, as the
// system's lookup compares it), its first language, from image, the whole program file.
PeResource ReadPeResource(const std::string& image, uint16_t type, const std::string& name);

}  // namespace mkdat
