// The archive codec: its field decoders against hand-written bytes, its directory reads and its
// run copy at the edges where a broken or shrinking file must fail rather than give bytes.
#include "archive/codec/DatCodec.h"

#include <gtest/gtest.h>

#include <string>

#include "rtl/Errors.h"
#include "rtl/Streams.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using namespace std::string_literals;
using testing_support::ExpectThrowsWithMessage;

// The pointer goes into s's own storage. A temporary passed here lives to the end of the full
// expression, which covers the call it is used in, but the pointer must not be kept longer.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Fills s with bytes and puts it back at the start.
void Fill(rtl::TMemoryStream& s, const std::string& bytes) {
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(0);
}

TEST(DatCodec, HeaderFieldsDecodeLittleEndian) {
  // Three signature bytes, four bytes that HasSignature does not look at, then the offset in eight
  // bytes, lowest first: 0F 00 00 80 01 gives 0x18000000F. The s suffix keeps the zero bytes, at
  // which a plain C string would end.
  const std::string header =
      "BMA"
      "tag!"
      "\x0F\x00\x00\x80\x01\x00\x00\x00"s;
  EXPECT_TRUE(dat::HasSignature(Bytes(header)));
  EXPECT_EQ(dat::StoredDirOffset(Bytes(header)), uint64_t{0x18000000F});
  // Only the low 32 bits place the directory, as a signed value: bit 31 makes it negative.
  EXPECT_EQ(dat::DirectoryStart(dat::StoredDirOffset(Bytes(header))), INT32_MIN + 15);
  // The high half is dropped, so 0xFFFFFFFF00000020 leaves 0x20, which is 32.
  EXPECT_EQ(dat::DirectoryStart(uint64_t{0xFFFFFFFF00000020}), 32);
  EXPECT_EQ(dat::EncodeHeader(0x1234), "BMADAT1\x34\x12\x00\x00\x00\x00\x00\x00"s);
}

TEST(DatCodec, SignatureMismatchNamesTheFirstWrongOrMissingByte) {
  // The second argument is how many bytes there are, and -1 means that the signature matches. With
  // a count of 2 the answer is 2, the place of the missing byte, though an A does lie there in
  // memory.
  EXPECT_EQ(dat::SignatureMismatchAt(Bytes("BMA"s), 3), -1);
  EXPECT_EQ(dat::SignatureMismatchAt(Bytes("BXA"s), 3), 1);
  EXPECT_EQ(dat::SignatureMismatchAt(Bytes("BMA"s), 2), 2);  // cut after two bytes
  EXPECT_FALSE(
      dat::HasSignature(Bytes("bma"
                              "\0\0\0\0\0\0\0\0\0\0\0\0"s)));
}

TEST(DatCodec, RecordFieldsRoundTripThroughTheEncoder) {
  const std::string record = dat::EncodeRecord("ab", 0x80000001, 0x7FFFFFFF, 1);
  ASSERT_EQ(record.size(), 2u + dat::kRecordFixedSize);
  EXPECT_EQ(static_cast<uint8_t>(record[0]), 2);
  // The fixed fields begin after the length byte and the two name bytes, hence + 3.
  const dat::RecordFields fields = dat::DecodeRecordFields(Bytes(record) + 3);
  EXPECT_EQ(fields.size, 0x80000001u);
  EXPECT_EQ(fields.offset, 0x7FFFFFFFu);
  EXPECT_TRUE(dat::IsScrambled(fields.flag));
  // Only the value 1 means scrambled; any other non-zero flag, such as 2, does not.
  EXPECT_FALSE(dat::IsScrambled(2));
  // The name's length is stored in one byte, so 255 is the longest that fits and 256 must be
  // refused, not wrapped to 0.
  ExpectThrowsWithMessage<rtl::Exception>(
      [] { dat::EncodeRecord(std::string(256, 'n'), 0, 15, 0); },
      "Entry name longer than 255 bytes: ", testing_support::MessageMatch::Holds);
}

TEST(DatCodec, ScramblingIsItsOwnInverse) {
  std::string bytes = "\x00\xA7\xFF"s;
  dat::Scramble(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  // Each byte is XORed with the same key: 00 becomes A7, A7 becomes 00 and FF becomes 58. A second
  // pass undoes the first.
  EXPECT_EQ(bytes, "\xA7\x00\x58"s);
  dat::Scramble(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(bytes, "\x00\xA7\xFF"s);
}

TEST(DatCodec, DirectoryReaderStopsAtItsEndWithTheReadError) {
  rtl::TMemoryStream s;
  Fill(s, "0123456789");
  // The bounds are the first offset and the one after the last, so the directory here is the four
  // bytes "2345".
  dat::DirectoryReader reader(s, 2, 6);
  char got[3] = {};
  reader.ReadExact(got, 3);
  EXPECT_EQ(std::string(got, 3), "234");
  EXPECT_EQ(reader.Position(), 5);
  EXPECT_EQ(reader.Left(), 1);
  reader.ReadExact(nullptr, 1);  // passed over
  EXPECT_EQ(reader.Left(), 0);
  // The stream has more bytes, the directory does not.
  ExpectThrowsWithMessage<rtl::EReadError>([&] { reader.ReadExact(got, 1); },
                                           rtl::kStreamReadError);
}

TEST(DatCodec, DirectoryReaderFailsWhenTheFileEndsBeforeItsEnd) {
  rtl::TMemoryStream s;
  Fill(s, "0123");
  dat::DirectoryReader reader(s, 1, 10);  // a size taken before the file shrank
  char got[8] = {};
  // The two bytes asked for do exist, at offsets 1 and 2. The error is expected all the same,
  // because the range given to the reader runs on to 10 and the stream ends at 4.
  ExpectThrowsWithMessage<rtl::EReadError>([&] { reader.ReadExact(got, 2); },
                                           rtl::kStreamReadError);
}

TEST(DatCodec, DirectoryWalkerReadsEachRecordWithWhereItStarts) {
  rtl::TMemoryStream s;
  const std::string directory =
      dat::EncodeRecord("ab", 7, 15, 0) + dat::EncodeRecord("", 0x80000000, 3, 1);
  // Three bytes of filler in front show that a record's at counts from the start of the stream and
  // not of the directory: 3 for the first record, 3 + 12 = 15 for the second.
  Fill(s, "xyz" + directory);
  dat::DirectoryWalker walker(s, 3, 3 + static_cast<int64_t>(directory.size()));
  dat::DirectoryRecord record;
  ASSERT_TRUE(walker.Next(record));
  EXPECT_EQ(record.at, 3);
  EXPECT_EQ(record.name, "ab");
  EXPECT_EQ(record.fields.size, 7u);
  EXPECT_EQ(record.fields.offset, 15u);
  EXPECT_FALSE(walker.AtEnd());
  ASSERT_TRUE(walker.Next(record));
  EXPECT_EQ(record.at, 3 + 2 + dat::kRecordFixedSize);
  EXPECT_EQ(record.nameLength, 0);
  EXPECT_EQ(record.fields.size, 0x80000000u);
  EXPECT_TRUE(dat::IsScrambled(record.fields.flag));
  EXPECT_TRUE(walker.AtEnd());
}

TEST(DatCodec, DirectoryWalkerStopsAtARecordTheDirectoryEndsInside) {
  rtl::TMemoryStream s;
  const std::string directory = dat::EncodeRecord("abc", 1, 15, 0);
  Fill(s, directory);
  // The last byte of the record is missing: its start and its name's length are known.
  dat::DirectoryWalker walker(s, 0, static_cast<int64_t>(directory.size()) - 1);
  dat::DirectoryRecord record;
  // After a false return at and nameLength are filled in while name is still empty, so a caller
  // can say where the directory broke off but must not use the name.
  EXPECT_FALSE(walker.Next(record));
  EXPECT_EQ(record.at, 0);
  EXPECT_EQ(record.nameLength, 3);
  EXPECT_TRUE(record.name.empty());
  EXPECT_EQ(walker.End(), static_cast<int64_t>(directory.size()) - 1);
}

TEST(DatCodec, RecordSizeAtIsTheWholeRecordOrZeroWhenTheDirectoryEndsInsideIt) {
  struct Case {
    size_t nameLength;
    size_t left;  // bytes from the record's start to the directory's end
    size_t size;
  };
  // A whole record takes its name's length plus 10 bytes: 3 gives 13, 255 gives 265. One byte
  // fewer gives 0, and bytes after the record, as in {3, 40, 13}, are not counted.
  const Case cases[] = {
      {0, 10, 10}, {0, 9, 0},   {0, 1, 0},       {3, 13, 13},
      {3, 12, 0},  {3, 40, 13}, {255, 265, 265}, {255, 264, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nameLength) + " " + std::to_string(c.left));
    std::string bytes(std::max<size_t>(c.left, 1), '\0');
    // 255 may be negative as a char, but the stored bits are 0xFF and are read back as uint8_t.
    bytes[0] = static_cast<char>(c.nameLength);
    EXPECT_EQ(dat::RecordSizeAt(reinterpret_cast<const uint8_t*>(bytes.data()), c.left), c.size);
  }
}

TEST(DatCodec, RunCopyDescramblesAcrossChunksAndCallsBetweenThem) {
  // Two full chunks and three bytes make three chunks, so the first callback runs three times,
  // once for each chunk, and the second twice, once for each gap.
  const int64_t size = dat::kCopyChunkSize * 2 + 3;
  std::string stored(static_cast<size_t>(size), '\0');
  for (size_t i = 0; i < stored.size(); ++i)
    stored[i] = static_cast<char>((i * 7) ^ dat::kScrambleKey);
  rtl::TMemoryStream source;
  Fill(source, "head" + stored);
  rtl::TMemoryStream dest;
  int before = 0;
  int between = 0;
  dat::CopyRun(source, 4, size, true, dest, {[&] { ++before; }, [&] { ++between; }});
  EXPECT_EQ(before, 3);
  EXPECT_EQ(between, 2);
  ASSERT_EQ(dest.Size(), size);
  std::string expected(static_cast<size_t>(size), '\0');
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<char>(i * 7);
  EXPECT_TRUE(dest.ToString() == expected);
}

TEST(DatCodec, RunCopyPastTheEndOfTheSourceIsAReadErrorNotZeros) {
  rtl::TMemoryStream source;
  Fill(source, "abcdef");
  std::string seen;
  ExpectThrowsWithMessage<rtl::EReadError>(
      [&] {
        // Five bytes from offset 2 would end at 7, but the source ends at 6. The four bytes that
        // are there never reach the sink: a chunk is handed on whole or not at all.
        dat::CopyRun(source, 2, 5, false, [&](const uint8_t* bytes, size_t n) {
          seen.append(reinterpret_cast<const char*>(bytes), n);
        });
      },
      rtl::kStreamReadError);
  EXPECT_EQ(seen, "");
}

}  // namespace
