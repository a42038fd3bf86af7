// A directory of a million tiny records: Setup.exe opens it and shows its window without
// exhausting memory. No time is measured; the wait for the window is only generous.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <psapi.h>

#include <cstdio>
#include <string>

#include "archive/writer/DatWriter.h"
#include "tests/harness/uidriver/Actions.h"
#include "tests/harness/uidriver/WindowQuery.h"
#include "tests/hostile/HostileTest.h"

namespace hostile {
namespace {

using namespace uidriver;

constexpr int kRecords = 1000000;
constexpr DWORD kWindowTimeoutMs = 300000;
// The directory in memory costs some tens of bytes a record; a reader that held each
// record's own buffers or the file whole would pass this bound.
constexpr SIZE_T kMemoryBoundBytes = 512u * 1024 * 1024;

std::string MillionRecords() {
  const std::string options = OptionsText("Million", "{cur}target");
  std::string records =
      dat::EncodeRecord("options.setup.txt", static_cast<int64_t>(options.size()), 15, 0);
  records.reserve(static_cast<size_t>(kRecords) * 17);
  char name[16];
  for (int i = 1; i < kRecords; ++i) {
    std::snprintf(name, sizeof name, "f%06d", i);
    records += dat::EncodeRecord(name, 0, 15, 0);
  }
  return dat::EncodeHeader(15 + static_cast<int64_t>(options.size())) + options + records;
}

class LargeDirectoryTest : public HostileTest {};

TEST_F(LargeDirectoryTest, MillionRecordsOpenAndTheWindowAppears) {
  WriteArchive(MillionRecords());
  auto run = StartAndPrepare("", {}, kWindowTimeoutMs);
  ASSERT_TRUE(run);
  EXPECT_EQ(TextOf(run->window.window), "Million");
  EXPECT_EQ(TextOf(run->window.edDir), InstallFolder());

  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  // Wine's page-file figure for another process leaves out most of its heap; the peak
  // working set counts it (about 65 MB for this directory).
  if (GetProcessMemoryInfo(run->process.Native(), &memory, sizeof memory)) {
    EXPECT_LT(memory.PeakWorkingSetSize, kMemoryBoundBytes);
    RecordProperty("PeakWorkingSetSize", std::to_string(memory.PeakWorkingSetSize));
  }
  Click(run->window.butClose);
  EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
  ExpectNothingChangedOutside({});
}

}  // namespace
}  // namespace hostile
