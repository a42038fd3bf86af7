#include "archive/writer/DatWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archive/codec/DatFormat.h"
#include "archive/reader/DatPack.h"
#include "rtl/Errors.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using namespace std::string_literals;
using testing_support::ExpectThrowsWithMessage;
using testing_support::MessageMatch;

// A stream of zeros of a given length, to feed huge entries without holding them.
class ZeroSource : public rtl::TStream {
 public:
  // Always delivers the full count, so a copy from this source never ends early on a short read.
  int64_t Read(void* buffer, int64_t count) override {
    std::memset(buffer, 0, static_cast<size_t>(count));
    position_ += count;
    return count;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, rtl::SeekOrigin origin) override {
    if (origin == rtl::SeekOrigin::Begin) position_ = offset;
    if (origin == rtl::SeekOrigin::Current) position_ += offset;
    return position_;
  }
  void SetSize(int64_t) override {}

 private:
  int64_t position_ = 0;
};

TEST(DatWriter, LaysOutHeaderDataAndDirectoryByteForByte) {
  const std::string archive = dat::BuildArchive({{"a.txt", "hi", false}, {"B", "\x01\x02", true}});
  // The s suffix keeps the zero bytes, which a plain C string would end at. Length bytes stand in
  // literals of their own because a hex escape runs on through hex digits: "\x01B" would be one
  // character, not a 1 followed by B.
  const std::string expected =
      "BMA"
      "DAT1"
      "\x13\0\0\0\0\0\0\0"s  // directory at 19
      "hi"
      "\xA6\xA5"s  // the second entry scrambled with the key 0xA7
      "\x05"
      "a.txt"
      "\x02\0\0\0"
      "\x0F\0\0\0"
      "\x00"s
      "\x01"
      "B"
      "\x02\0\0\0"
      "\x11\0\0\0"
      "\x01"s;
  EXPECT_EQ(archive, expected);
}

TEST(DatWriter, RecordsTellWhereEachEntryWent) {
  rtl::TMemoryStream out;
  dat::DatWriter writer(out);
  writer.AddEntry("one", "12345", false);
  // An empty entry still gets a record. Its offset is where its data would start: 15 + 5 = 20.
  writer.AddEntry("two", "", true);
  writer.Finish();
  ASSERT_EQ(writer.Records().size(), 2u);
  EXPECT_EQ(writer.Records()[0].offset, 15);
  EXPECT_EQ(writer.Records()[0].size, 5);
  EXPECT_EQ(writer.Records()[1].offset, 20);
  EXPECT_TRUE(writer.Records()[1].scrambled);
}

TEST(DatWriter, CopiesLargeEntriesFromAStreamInChunks) {
  // Two full chunks and 3 bytes more, so the copy loop must also handle a short last chunk.
  std::string content(static_cast<size_t>(dat::kCopyChunkSize * 2 + 3), '\0');
  // The i / 4096 term shifts the pattern every 4096 bytes. With i * 7 alone each 256-byte block
  // would be the same, and a repeated or swapped chunk could go unnoticed.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 4096);
  rtl::TMemoryStream source;
  source.WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
  // Writing left the position at the end, where there is nothing to read.
  source.SetPosition(0);
  rtl::TMemoryStream out;
  dat::DatWriter writer(out);
  writer.AddEntry("big", source, static_cast<int64_t>(content.size()), false);
  writer.Finish();
  // Comparing inside EXPECT_TRUE keeps a failure from printing both large strings.
  EXPECT_TRUE(out.ToString().substr(15, content.size()) == content);
}

TEST(DatWriter, WritesStraightIntoAFileThatTheReaderOpens) {
  testing_support::TempDir dir;
  const std::string path = dir.File("out.dat");
  const std::string big(static_cast<size_t>(dat::kCopyChunkSize + 10), 'b');
  {
    // The inner block destroys the exclusive file stream before OpenArchive needs the same path.
    rtl::TFileStream file(path, rtl::FileMode::Create, rtl::ShareMode::Exclusive);
    dat::DatWriter writer(file);
    writer.AddEntry("options.setup.txt", "name=x", true);
    writer.AddEntry("big.bin", big, false);
    writer.Finish();
  }
  ASSERT_TRUE(dat::OpenArchive(path));
  EXPECT_EQ(dat::DatPack.Count, 2);
  rtl::TMemoryStream options;
  dat::ExtractEntry(options, dat::FindEntry("options.setup.txt"));
  EXPECT_EQ(options.ToString(), "name=x");
  rtl::TMemoryStream copy;
  // Entries are numbered from zero in the order they were added, so 1 is big.bin.
  dat::CopyEntryTo(copy, 1, nullptr);
  EXPECT_TRUE(copy.ToString() == big);
  dat::CloseArchive();
}

TEST(DatWriter, NoEntriesMakeTheEmptyFileThatReadersAccept) {
  EXPECT_EQ(dat::BuildArchive({}), "");
}

// The directory stores a name's length in one byte, which ends at 255.
TEST(DatWriter, NameOf255BytesFitsAnd256IsRefusedByName) {
  const std::string longest(255, 'n');
  EXPECT_NO_THROW(dat::BuildArchive({{longest, "x", false}}));
  const std::string tooLong = std::string(256, 'n');
  ExpectThrowsWithMessage<rtl::Exception>(
      [&] {
        dat::BuildArchive({{tooLong, "x", false}});
      },
      tooLong, MessageMatch::Holds);
}

TEST(DatWriter, SourceShorterThanTheSizeIsAReadError) {
  rtl::TMemoryStream source;
  source.WriteBuffer("abc", 3);
  source.SetPosition(0);
  rtl::TMemoryStream out;
  dat::DatWriter writer(out);
  EXPECT_THROW(writer.AddEntry("short", source, 4, false), rtl::EReadError);
}

TEST(DatWriter, RunReachingTwoGiBIsRefusedBeforeAnyByteIsWritten) {
  rtl::TMemoryStream out;
  dat::DatWriter writer(out);
  writer.AddEntry("small", "0123456789", false);
  ZeroSource zeros;
  // The 25 bytes already used are the 15-byte header and the 10 bytes of "small".
  const int64_t tooBig = dat::kMaxOffset - 25 + 1;  // would end one byte past the limit
  ExpectThrowsWithMessage<rtl::Exception>(
      [&] { writer.AddEntry("huge.bin", zeros, tooBig, false); }, "huge.bin", MessageMatch::Holds);
  // An unchanged size shows that the check comes before the copy.
  EXPECT_EQ(out.Size(), 25);
  ExpectThrowsWithMessage<rtl::Exception>([&] { writer.AddEntry("neg", zeros, -1, false); }, "neg",
                                          MessageMatch::Holds);
}

TEST(DatWriter, MustStartAtTheBeginningOfItsStream) {
  rtl::TMemoryStream out;
  // One byte moves the position to 1, so the constructor itself must throw.
  out.WriteBuffer("x", 1);
  EXPECT_THROW(dat::DatWriter writer(out), rtl::Exception);
}

TEST(DatWriter, NothingCanBeAddedAfterFinish) {
  rtl::TMemoryStream out;
  dat::DatWriter writer(out);
  writer.AddEntry("a", "1", false);
  writer.Finish();
  ExpectThrowsWithMessage<rtl::Exception>([&] { writer.AddEntry("late", "2", false); }, "late",
                                          MessageMatch::Holds);
}

// Numbers are stored low byte first: 0x80000000 becomes 00 00 00 80, and 0x1FFFFFFFF loses its top
// bit to leave FF FF FF FF.
TEST(DatWriter, EncodeRecordKeepsTheLow32BitsOfSizeAndOffset) {
  EXPECT_EQ(dat::EncodeRecord("x", int64_t{0x80000000}, int64_t{0x1FFFFFFFF}, 9),
            "\x01x\x00\x00\x00\x80\xFF\xFF\xFF\xFF\x09"s);
}

}  // namespace
