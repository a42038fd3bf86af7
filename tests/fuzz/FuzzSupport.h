// Shared by the fuzz targets: a private folder for the input file, and silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_support {

// Once per process: a fresh folder of its own, so the disk fallback of the named resources
// only ever sees what the target puts there. Returns the input file's path in Windows form.
const std::string& InputPath();
void WriteInput(const uint8_t* data, size_t size);
// Plain messages would flood the output; they are dropped.
void SilenceMessages();

// Entries larger than this are not extracted: a fuzzed size must not exhaust memory.
inline constexpr int64_t kMaxExtractedEntry = 1024 * 1024;

}  // namespace fuzz_support
