// Fuzzes the archive reader: any bytes as an archive file, opened, looked up and extracted.
// What extracts is checked against the input itself, sliced and descrambled here by hand
// rather than through the codec: the reader may neither make up nor change a byte. The
// streaming copy (CopyEntryTo) must fail where ExtractEntry fails and give the same bytes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/reader/DatPack.h"
#include "rtl/Errors.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Bounds the work per input: a small file can name many large runs past its end.
constexpr int64_t kMaxExtractedPerInput = 2 * 1024 * 1024;

// The entry's bytes as the input holds them, descrambled here without the codec.
std::string Expected(const uint8_t* data, const dat::TData& entry) {
  std::string bytes(reinterpret_cast<const char*>(data) + entry.Offset,
                    static_cast<size_t>(entry.Size));
  if (entry.Scrambled == 1) {
    for (char& c : bytes) c = static_cast<char>(static_cast<uint8_t>(c) ^ 0xA7);
  }
  return bytes;
}

void ExtractAll(const uint8_t* data, size_t size) {
  int64_t budget = kMaxExtractedPerInput;
  for (int i = 0; i < dat::DatPack.Count && budget > 0; ++i) {
    const dat::TData& entry = dat::EntryAt(i);
    if (entry.Size > fuzz_support::kMaxExtractedEntry) continue;
    budget -= entry.Size;
    rtl::TMemoryStream whole;
    rtl::TMemoryStream streamed;
    try {
      dat::ExtractEntry(whole, i);
    } catch (const rtl::Exception&) {
      // Offsets and sizes of 2^31 or more and runs outside the data area fail both ways.
      bool failed = false;
      try {
        dat::CopyEntryTo(streamed, i, nullptr);
      } catch (const rtl::Exception&) {
        failed = true;
      }
      if (!failed) std::abort();
      continue;
    }
    // What extracts lies between the header and the directory: nothing is made up.
    const int64_t dirStart =
        static_cast<int32_t>(static_cast<uint32_t>(dat::DatPack.DirOffset & 0xFFFFFFFF));
    if (entry.Size > 0 && (entry.Offset < 15 || int64_t{entry.Offset} + entry.Size > dirStart))
      std::abort();
    if (entry.Size > 0 && int64_t{entry.Offset} + entry.Size > static_cast<int64_t>(size))
      std::abort();
    const std::string expected = entry.Size == 0 ? std::string() : Expected(data, entry);
    dat::CopyEntryTo(streamed, i, nullptr);
    if (whole.ToString() != expected || streamed.ToString() != expected) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::WriteInput(data, size);
  try {
    dat::OpenArchive(fuzz_support::InputPath());
  } catch (const rtl::Exception&) {
    if (dat::DatPack.Stream || dat::DatPack.Entries || dat::DatPack.Count != 0)
      std::abort();  // a failed open closes
    return 0;
  }
  for (const char* name : {"options.setup.txt", "OPTIONS.SETUP.TXT", "", "a", "bin\\game.exe"}) {
    const int index = dat::FindEntry(name);
    if (index < -1 || index >= dat::DatPack.Count) std::abort();
  }
  ExtractAll(data, size);
  dat::CloseArchive();
  if (dat::FindEntry("a") != -1 || dat::DatPack.Count != 0) std::abort();
  return 0;
}
