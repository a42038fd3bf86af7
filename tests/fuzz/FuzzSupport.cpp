#include "tests/fuzz/FuzzSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>

#include "rtl/Messages.h"
#include "rtl/Streams.h"

namespace fuzz_support {

const std::string& InputPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/dat-fuzz-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::string p = std::string(dir) + "/input.dat";
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
  }();
  return path;
}

void WriteInput(const uint8_t* data, size_t size) {
  rtl::TFileStream file(InputPath(), rtl::FileMode::Create, rtl::ShareMode::Exclusive);
  file.WriteBuffer(data, static_cast<int64_t>(size));
}

void SilenceMessages() {
  rtl::SetMessageHandler([](const std::string&) {});
}

}  // namespace fuzz_support
