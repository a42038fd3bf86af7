// Files another program holds open without sharing: Windows enforces the sharing modes.
#include <gtest/gtest.h>
#include <windows.h>

#include "archive/reader/ArchiveTexts.h"
#include "archive/reader/DatPack.h"
#include "archive/reader/Resources.h"
#include "archive/writer/DatWriter.h"
#include "rtl/Errors.h"
#include "rtl/WinHandle.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using testing_support::ExpectThrowsWithMessage;
using testing_support::MessageRecorder;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Holds a file open with no sharing at all, as another program might.
class HeldFile {
 public:
  // The share mode 0 makes any further open of the file fail until the handle is closed, even from
  // this same process. The file must exist already, because OPEN_EXISTING does not create it.
  explicit HeldFile(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  // Tests assert this first: without the hold, the later open would succeed and the test would
  // fail for a misleading reason.
  bool held() const { return static_cast<bool>(handle_); }

 private:
  rtl::TWinHandle handle_;
};

class SharingTest : public ::testing::Test {
 protected:
  // The archive is global, so it is closed before the temporary folder is removed.
  void TearDown() override { dat::CloseArchive(); }
  TempDir dir_;
  MessageRecorder messages_;
};

TEST_F(SharingTest, ResourceFileHeldByAnotherProgramCannotBeOpened) {
  const std::string archive = dir_.File("data.dat");
  // The archive lacks the wanted entry, which sends the lookup on to the disk.
  WriteBytes(archive, dat::BuildArchive({{"x", "", false}}));
  ASSERT_TRUE(dat::OpenArchive(archive));
  const std::string diskPath = dir_.File("options.setup.txt");
  WriteBytes(diskPath, "name=x");
  // Taken after the file is written, since the hold would block the writing as well.
  HeldFile held(diskPath);
  ASSERT_TRUE(held.held());
  ExpectThrowsWithMessage<rtl::EFOpenError>([&] { dat::LoadStrings("Options.Setup.txt"); },
                                            "Cannot open file " + diskPath);
  // A file that exists but cannot be opened is an exception with its full path, not the message
  // for a missing resource.
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(SharingTest, ArchiveHeldByAnotherProgramFailsTheOpen) {
  const std::string archive = dir_.File("data.dat");
  WriteBytes(archive, dat::BuildArchive({{"x", "", false}}));
  HeldFile held(archive);
  ASSERT_TRUE(held.held());
  ExpectThrowsWithMessage<rtl::Exception>([&] { dat::OpenArchive(archive); },
                                          dat::kArchiveInitError);
  // The failed open must leave neither a stream nor a file name behind, or later lookups would
  // take the archive for open.
  EXPECT_FALSE(dat::DatPack.Stream);
  EXPECT_EQ(dat::DatPack.FileName, "");
}

}  // namespace
