// An archive that shrinks while Setup.exe copies a long entry out of it (the medium going
// away, another program rewriting it: the installer shares it for reading and writing). The
// run must stop with the read error, the partial file holding only bytes the archive had,
// never a tail of zeros, and the entries after it must not be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/writer/DatWriter.h"
#include "rtl/Streams.h"
#include "rtl/WinHandle.h"
#include "tests/harness/uidriver/Actions.h"
#include "tests/hostile/HostileTest.h"

namespace hostile {
namespace {

using namespace uidriver;

constexpr int64_t kMiB = 1024 * 1024;
constexpr int64_t kBigSize = 256 * kMiB;
constexpr int64_t kKeptOfBig = 64 * kMiB;  // what is left of the entry after the cut

uint8_t PatternByte(int64_t i) { return static_cast<uint8_t>((i * 131 + i / 251) & 0xFF); }

// A read-only stream of kBigSize pattern bytes, so that the archive is written without
// holding the entry in memory.
class PatternSource : public rtl::TStream {
 public:
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t n = std::max<int64_t>(0, std::min(count, kBigSize - position_));
    auto* out = static_cast<uint8_t*>(buffer);
    for (int64_t i = 0; i < n; ++i) out[i] = PatternByte(position_ + i);
    position_ += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, rtl::SeekOrigin origin) override {
    position_ = origin == rtl::SeekOrigin::Begin     ? offset
                : origin == rtl::SeekOrigin::Current ? position_ + offset
                                                     : kBigSize + offset;
    return position_;
  }
  void SetSize(int64_t) override {}

 private:
  int64_t position_ = 0;
};

int64_t SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return static_cast<int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

class ShrinkingArchiveTest : public HostileTest {};

TEST_F(ShrinkingArchiveTest, StopsWithTheReadErrorAndWritesNoMadeUpBytes) {
  int64_t bigOffset = 0;
  {
    rtl::TFileStream out(ArchivePath(), rtl::FileMode::Create, rtl::ShareMode::Exclusive);
    dat::DatWriter writer(out);
    writer.AddEntry("options.setup.txt", OptionsText("Shrinking", "{cur}target"), false);
    writer.AddEntry("first.txt", "first", false);
    PatternSource big;
    writer.AddEntry("big.bin", big, kBigSize, false);
    writer.AddEntry("after.txt", "after", false);
    writer.Finish();
    bigOffset = writer.Records()[2].offset;
  }
  auto run = StartAndPrepare("");
  ASSERT_TRUE(run);
  const std::string root = InstallFolder() + "\\";
  const std::string big = root + "big.bin";
  Click(run->window.butInstall);

  // Cut the archive as soon as the entry's file has its first piece.
  int64_t seen = -1;
  const DWORD start = GetTickCount();
  while ((seen = SizeOf(big)) < kMiB && GetTickCount() - start < kDefaultTimeoutMs) {
  }
  ASSERT_LT(seen, kKeptOfBig) << "the entry was copied before the archive could be cut";
  {
    rtl::TWinHandle archive(CreateFileA(ArchivePath().c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
    ASSERT_TRUE(archive);
    LARGE_INTEGER at;
    at.QuadPart = bigOffset + kKeptOfBig;
    ASSERT_TRUE(SetFilePointerEx(archive.Get(), at, nullptr, FILE_BEGIN) &&
                SetEndOfFile(archive.Get()));
  }

  ASSERT_NO_FATAL_FAILURE(AnswerDialogs(run->process, {{kTitle, "Stream read error.", true}}));
  ExpectStoppedWithControlsDisabled(run->window);
  PostClose(run->window.window);
  EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));

  EXPECT_EQ(e2e::ReadBytes(root + "first.txt"), "first");
  EXPECT_FALSE(e2e::FileExists(root + "after.txt"));
  const auto partial = e2e::ReadBytes(big);
  ASSERT_TRUE(partial);
  ASSERT_GE(static_cast<int64_t>(partial->size()), seen);
  ASSERT_LE(static_cast<int64_t>(partial->size()), kKeptOfBig);
  int64_t firstWrong = -1;
  for (int64_t i = 0; i < static_cast<int64_t>(partial->size()) && firstWrong < 0; ++i)
    if (static_cast<uint8_t>((*partial)[static_cast<size_t>(i)]) != PatternByte(i)) firstWrong = i;
  EXPECT_EQ(firstWrong, -1) << "the partial file differs from the entry from this byte on";
  ExpectNothingChangedOutside({root, ArchivePath()});
}

}  // namespace
}  // namespace hostile
