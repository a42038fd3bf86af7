// Fuzzes the text side of the named resources: any bytes as the options text (line
// splitting and key lookup), and the same bytes as an archive that LoadStrings reads from.
#include <cstdlib>
#include <cstring>

#include "archive/reader/DatPack.h"
#include "archive/reader/Resources.h"
#include "rtl/Errors.h"
#include "rtl/StringList.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void CheckLines(const rtl::TStringList& list) {
  for (const std::string& line : list.Items()) {
    if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) std::abort();
  }
  (void)list.Values("name");
  (void)list.Values("dir_install");
}

void SplitAsText(const uint8_t* data, size_t size) {
  rtl::TStringList list;
  list.SetText(reinterpret_cast<const char*>(data), size);
  const size_t textLength = strnlen(reinterpret_cast<const char*>(data), size);
  if (static_cast<size_t>(list.Count()) > textLength)
    std::abort();  // each line holds a break or text
  CheckLines(list);
}

void LoadFromArchive(const uint8_t* data, size_t size) {
  fuzz_support::WriteInput(data, size);
  try {
    dat::OpenArchive(fuzz_support::InputPath());
  } catch (const rtl::Exception&) {
    return;
  }
  const int index = dat::FindEntry("options.setup.txt");
  if (index < 0 || dat::EntryAt(index).Size <= fuzz_support::kMaxExtractedEntry) {
    try {
      CheckLines(*dat::LoadStrings("Options.Setup.TXT"));
    } catch (const rtl::Exception&) {
      // A broken run of the entry (offset or size of 2^31 or more) is an error, not a crash.
    }
  }
  dat::CloseArchive();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SplitAsText(data, size);
  LoadFromArchive(data, size);
  return 0;
}
