// Fuzzes the PE resource reader behind `mkdat verify --setup`: any bytes as a program file.
// It must never read outside them (AddressSanitizer), and what it finds must lie within them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/mkdat/PeResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string image(reinterpret_cast<const char*>(data), size);
  const mkdat::PeResource r = mkdat::ReadPeResource(image, 10, "PIN");
  if (r.status == mkdat::PeResource::Status::Found && image.find(r.bytes) == std::string::npos)
    std::abort();
  if (r.status == mkdat::PeResource::Status::Malformed && r.problem.empty()) std::abort();
  return 0;
}
