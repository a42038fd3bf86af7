/*
 * Checks the memory stream and the file stream through the calls they share: writing, reading,
 * seeking and resizing. The position carries over from one step to the next, so the order of the
 * lines within a test matters. A plain Read is expected to return a short count at the end, while
 * ReadBuffer must throw. File tests that reopen what they wrote close the first stream by leaving
 * its scope.
 */
#include <gtest/gtest.h>

#include <string>

#include "rtl/Errors.h"
#include "rtl/Streams.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using testing_support::ExpectThrowsWithMessage;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

TEST(MemoryStream, WritesGrowAndReadsStopAtTheEnd) {
  rtl::TMemoryStream m;
  m.WriteBuffer("hello", 5);
  EXPECT_EQ(m.Size(), 5);
  EXPECT_EQ(m.Position(), 5);
  m.SetPosition(3);
  // Writing at 3 in a 5-byte stream overwrites "lo" and appends the other five bytes, so the size
  // becomes 3 + 7 = 10.
  m.WriteBuffer("LOWORLD", 7);
  EXPECT_EQ(m.ToString(), "helLOWORLD");
  m.SetPosition(8);
  char buffer[8] = {};
  EXPECT_EQ(m.Read(buffer, 8), 2);
  EXPECT_EQ(std::string(buffer, 2), "LD");
  EXPECT_EQ(m.Read(buffer, 8), 0);
}

TEST(MemoryStream, ExactReadOfTooManyBytesIsAReadError) {
  rtl::TMemoryStream m;
  m.WriteBuffer("ab", 2);
  m.SetPosition(0);
  char buffer[3];
  ExpectThrowsWithMessage<rtl::EReadError>([&] { m.ReadBuffer(buffer, 3); }, "Stream read error");
  // Rewinding keeps the empty read independent of where the failed one left the position.
  m.SetPosition(0);
  EXPECT_NO_THROW(m.ReadBuffer(buffer, 0));
}

TEST(MemoryStream, SeekFromEachOriginAndNeverBeforeTheStart) {
  rtl::TMemoryStream m;
  m.WriteBuffer("0123456789", 10);
  EXPECT_EQ(m.Seek(-3, rtl::SeekOrigin::End), 7);
  EXPECT_EQ(m.Seek(-2, rtl::SeekOrigin::Current), 5);
  EXPECT_EQ(m.Seek(4, rtl::SeekOrigin::Begin), 4);
  EXPECT_THROW(m.Seek(-1, rtl::SeekOrigin::Begin), rtl::EStreamError);
  EXPECT_EQ(m.Seek(20, rtl::SeekOrigin::Begin), 20);  // past the end is allowed
  // A write at 20 in a 10-byte stream must fill the gap, bytes 10 to 19, with zeros and end at 21.
  m.WriteBuffer("x", 1);
  EXPECT_EQ(m.Size(), 21);
  EXPECT_EQ(m.ToString().substr(10, 10), std::string(10, '\0'));
}

TEST(MemoryStream, SetSizeShrinksAndClampsThePosition) {
  rtl::TMemoryStream m;
  m.WriteBuffer("abcdef", 6);
  // The position was 6, past the new end, so it drops to 2. Growing to 4 afterwards must give
  // zeros, not the old "cd".
  m.SetSize(2);
  EXPECT_EQ(m.ToString(), "ab");
  EXPECT_EQ(m.Position(), 2);
  m.SetSize(4);
  EXPECT_EQ(m.ToString(), std::string("ab\0\0", 4));
}

// AddressSanitizer ends the process on an impossible allocation instead of throwing, so
// there only the size that is refused before allocating can be tried.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif

TEST(MemoryStream, ImpossibleSizesAreOutOfMemory) {
  rtl::TMemoryStream m;
  m.WriteBuffer("ab", 2);
  EXPECT_THROW(m.SetSize(-1), rtl::EOutOfMemory);
#ifndef UNDER_ASAN
  EXPECT_THROW(m.SetSize(int64_t{1} << 62), rtl::EOutOfMemory);
#endif
  // A refused size must leave the content as it was.
  EXPECT_EQ(m.ToString(), "ab");
}

TEST(MemoryStream, LoadFromStreamTakesTheWholeSourceFromItsStart) {
  rtl::TMemoryStream source;
  source.WriteBuffer("whole", 5);  // position at the end
  rtl::TMemoryStream m;
  m.WriteBuffer("old content", 11);
  // The source's position, 5, plays no part. The 11 old bytes are replaced, not appended to, and
  // the target ends up rewound.
  m.LoadFromStream(source);
  EXPECT_EQ(m.ToString(), "whole");
  EXPECT_EQ(m.Position(), 0);
}

TEST(MemoryStream, CopyFromCopiesCountBytesOrAllWithZero) {
  rtl::TMemoryStream source;
  source.WriteBuffer("abcdef", 6);
  source.SetPosition(2);
  rtl::TMemoryStream part;
  EXPECT_EQ(part.CopyFrom(source, 3), 3);
  EXPECT_EQ(part.ToString(), "cde");
  rtl::TMemoryStream all;
  // The source stands at 5 after the first copy, so getting 6 bytes shows that a count of 0
  // rewinds it first; copying just the rest would give 1.
  EXPECT_EQ(all.CopyFrom(source, 0), 6);
  EXPECT_EQ(all.ToString(), "abcdef");
  rtl::TMemoryStream tooMuch;
  // Two of the six bytes are left here, and an exact count of 3 must throw rather than copy less.
  source.SetPosition(4);
  EXPECT_THROW(tooMuch.CopyFrom(source, 3), rtl::EReadError);
}

// gtest builds the fixture anew for each test, so files never carry over between tests.
class FileStreamTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(FileStreamTest, CreateWritesAndOpenReadReadsBack) {
  const std::string path = dir_.File("f.bin");
  {
    rtl::TFileStream out(path, rtl::FileMode::Create, rtl::ShareMode::Exclusive);
    // The explicit length takes the zero byte and what follows it; the read from offset 4 then
    // finds the last three bytes.
    out.WriteBuffer("abc\0def", 7);
    EXPECT_EQ(out.FileName(), path);
  }
  rtl::TFileStream in(path, rtl::FileMode::OpenRead, rtl::ShareMode::DenyWrite);
  EXPECT_EQ(in.Size(), 7);
  in.SetPosition(4);
  char buffer[8] = {};
  EXPECT_EQ(in.Read(buffer, 8), 3);
  EXPECT_EQ(std::string(buffer, 3), "def");
  EXPECT_EQ(in.Seek(100, rtl::SeekOrigin::Begin), 100);
  EXPECT_EQ(in.Read(buffer, 8), 0);  // a plain read past the end finds nothing
}

TEST_F(FileStreamTest, CreateReplacesAnExistingFile) {
  const std::string path = dir_.File("f.bin");
  WriteBytes(path, "long old content");
  // WriteBytes opens with FileMode::Create, which must empty the file: writing over the 16 old
  // bytes alone would leave "newg old content".
  WriteBytes(path, "new");
  EXPECT_EQ(ReadBytes(path), "new");
}

TEST_F(FileStreamTest, MissingFileIsAnOpenErrorNamingThePath) {
  const std::string path = dir_.File("missing.bin");
  ExpectThrowsWithMessage<rtl::EFOpenError>(
      [&] { rtl::TFileStream in(path, rtl::FileMode::OpenRead, rtl::ShareMode::DenyNone); },
      "Cannot open file " + path);
}

TEST_F(FileStreamTest, FolderCannotBeOpenedOrCreatedAsAFile) {
  EXPECT_THROW(rtl::TFileStream(dir_.Path(), rtl::FileMode::OpenRead, rtl::ShareMode::DenyNone),
               rtl::EFOpenError);
  // Neither parent folder exists, and Create must fail instead of making them.
  const std::string inMissingFolder = dir_.File("no\\such\\f.bin");
  ExpectThrowsWithMessage<rtl::EFCreateError>(
      [&] {
        rtl::TFileStream out(inMissingFolder, rtl::FileMode::Create, rtl::ShareMode::Exclusive);
      },
      "Cannot create file " + inMissingFolder);
}

TEST_F(FileStreamTest, SetSizeTruncatesAndExtends) {
  const std::string path = dir_.File("f.bin");
  {
    rtl::TFileStream f(path, rtl::FileMode::Create, rtl::ShareMode::Exclusive);
    f.WriteBuffer("abcdef", 6);
    f.SetSize(2);
    EXPECT_EQ(f.Size(), 2);
    EXPECT_EQ(f.Position(), 2);
    f.SetSize(4);
  }
  // Read back after the scope has closed the exclusive stream; the explicit length of 4 keeps the
  // two zeros in the expected text.
  EXPECT_EQ(ReadBytes(path), std::string("ab\0\0", 4));
}

// Positioning before the start fails; a stream made for writing reports it as a write error,
// one opened to read as the read error it always was.
TEST_F(FileStreamTest, FailedPositioningIsAnErrorOfTheStreamsDirection) {
  const std::string path = dir_.File("f.bin");
  {
    rtl::TFileStream out(path, rtl::FileMode::Create, rtl::ShareMode::Exclusive);
    out.WriteBuffer("abc", 3);
    ExpectThrowsWithMessage<rtl::EWriteError>([&] { out.SetPosition(-1); }, rtl::kStreamWriteError);
    EXPECT_EQ(out.Position(), 3) << "a failed positioning leaves the position";
  }
  rtl::TFileStream in(path, rtl::FileMode::OpenRead, rtl::ShareMode::DenyNone);
  // EStreamError also catches classes derived from it, so the message is what ties this failure to
  // reading.
  ExpectThrowsWithMessage<rtl::EStreamError>([&] { in.SetPosition(-1); }, rtl::kStreamReadError);
}

}  // namespace
