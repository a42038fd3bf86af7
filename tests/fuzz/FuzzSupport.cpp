#include "tests/fuzz/FuzzSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "rtl/Messages.h"
#include "rtl/Streams.h"

namespace fuzz_support {

const std::string& InputPath() {
  static const std::string path = [] {
    // In the system's temporary folder (TMPDIR when set).
    std::string pattern = (std::filesystem::temp_directory_path() / "dat-fuzz-XXXXXX").string();
    const char* dir = mkdtemp(pattern.data());
    if (dir == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    static const std::string folder = dir;
    // The folder goes when the fuzzer ends normally; after a crash it stays with the input.
    std::atexit([] {
      std::remove((folder + "/input.dat").c_str());
      rmdir(folder.c_str());
    });
    std::string p = folder + "/input.dat";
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
