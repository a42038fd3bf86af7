// The pinned reader: an archive with digests opens and extracts only while every byte it reads
// is the one pinned; the first entry whose bytes differ fails its copy, whichever of its blocks
// (hashed on the caller's thread or by the workers) holds the change. Pinning is process-wide,
// so these tests run in a program of their own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "archive/codec/DatCodec.h"
#include "archive/codec/PayloadPin.h"
#include "archive/reader/ArchiveSession.h"
#include "archive/reader/CopyPipeline.h"
#include "archive/reader/DatPack.h"
#include "archive/reader/PayloadMismatch.h"
#include "archive/reader/Resources.h"
#include "archive/writer/DatWriter.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using testing_support::ExpectThrows;

constexpr int64_t kMiB = 1024 * 1024;

// The term i * 131 alone would repeat every 256 bytes; i / 251 shifts it, so byte 0 is 0 but byte
// 256 is 1. Neighbouring stretches of the data therefore differ, and bytes copied from the wrong
// place show up in a comparison.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

// One archive in memory with the places the tests need to change it: where the digest table begins
// and where the directory begins.
struct Packed {
  std::string bytes;
  std::vector<dat::DirRecord> records;
  int64_t tableOffset = 0;
  int64_t dirStart = 0;
};

const std::string kBig = Pattern(static_cast<size_t>(3 * kMiB + 5));
// Entries of one chunk and several blocks: the run's copy reads them ahead.
const std::string kTwoBlocks = Pattern(static_cast<size_t>(256 * 1024 - 7));
const std::string kOneChunk = Pattern(static_cast<size_t>(kMiB)).substr(0, kMiB - 1) + "z";

Packed Finished(dat::DatWriter& writer, rtl::TMemoryStream& out) {
  writer.Finish();
  Packed p{out.ToString(), writer.Records()};
  const auto* header = reinterpret_cast<const uint8_t*>(p.bytes.data());
  p.tableOffset = dat::LoadU32(header + dat::kSignatureSize);
  p.dirStart = dat::DirectoryStart(dat::StoredDirOffset(header));
  return p;
}

Packed Pack() {
  rtl::TMemoryStream out;
  dat::DatWriter writer(out, true);
  writer.AddEntry("options.setup.txt", std::string("name=P\r\n"), false);
  writer.AddEntry("big.bin", kBig, true);
  writer.AddEntry("empty", std::string(), false);
  writer.AddEntry("small.txt", std::string("small"), false);
  writer.AddEntry("two.bin", kTwoBlocks, true);
  writer.AddEntry("chunk.bin", kOneChunk, false);
  return Finished(writer, out);
}

// The pin's digest as its form says: BLAKE3 of the header, then of the digest of each 256 KiB
// piece of the directory, then of the table.
dat::TDigest PinDigest(const std::string& a, int64_t tableOffset, int64_t dirStart) {
  std::string hashed = a.substr(0, dat::kHeaderSize);
  const auto addPieces = [&](const std::string& region) {
    for (size_t at = 0; at < region.size(); at += 256 * 1024) {
      const std::string piece = region.substr(at, 256 * 1024);
      const dat::TDigest d = dat::HashBytes(piece.data(), piece.size());
      hashed.append(reinterpret_cast<const char*>(d.data()), d.size());
    }
  };
  addPieces(a.substr(static_cast<size_t>(dirStart)));
  addPieces(
      a.substr(static_cast<size_t>(tableOffset), static_cast<size_t>(dirStart - tableOffset)));
  return dat::HashBytes(hashed.data(), hashed.size());
}

dat::TDigest PinDigest(const Packed& p) { return PinDigest(p.bytes, p.tableOffset, p.dirStart); }

class PinnedReader : public ::testing::Test {
 protected:
  // The pin has to be set before any test body opens an archive.
  void SetUp() override {
    packed_ = Pack();
    dat::RequirePayloadDigest(PinDigest(packed_));
  }
  // The open archive is process-wide state. Closing it here also lets go of game.dat before dir_
  // is destroyed.
  void TearDown() override { dat::CloseArchive(); }
  // Uses the same file name each time, so a later call replaces the earlier archive.
  std::string Write(const std::string& bytes) {
    const std::string path = dir_.File("game.dat");
    testing_support::WriteBytes(path, bytes);
    return path;
  }
  std::string Extract(int index) {
    rtl::TMemoryStream out;
    dat::ExtractEntry(out, index);
    return out.ToString();
  }

  testing_support::TempDir dir_;
  Packed packed_;
};

TEST_F(PinnedReader, OpensThePinnedArchiveAndExtractsEveryEntry) {
  ASSERT_TRUE(dat::OpenArchive(Write(packed_.bytes)));
  ASSERT_EQ(dat::DatPack.Count, 6);
  EXPECT_EQ(Extract(0), "name=P\r\n");
  EXPECT_EQ(Extract(1), kBig);
  EXPECT_EQ(Extract(2), "");
  EXPECT_EQ(Extract(3), "small");
  EXPECT_TRUE(Extract(4) == kTwoBlocks);
  EXPECT_TRUE(Extract(5) == kOneChunk);
}

// The run's copy through one pipeline, which reads the next entry ahead: every entry whole in
// order; an entry that is skipped, or whose bytes differ, gets nothing of the piece read
// ahead for another; a change in the entry read ahead fails that entry's copy, not the one
// before it.
TEST_F(PinnedReader, TheRunsCopyReadsAheadOnlyForTheEntryCopiedNext) {
  struct Run {
    const char* what;
    std::vector<int> order;
    int64_t changedAt;  // offset into two.bin, or -1
  };
  const std::vector<std::string> expected = {"name=P\r\n", kBig,       "",
                                             "small",      kTwoBlocks, kOneChunk};
  for (const Run& r : {Run{"in order", {0, 1, 2, 3, 4, 5}, -1},
                       Run{"two.bin skipped", {0, 1, 2, 3, 5}, -1}, Run{"backwards", {5, 4, 3}, -1},
                       Run{"two.bin changed at its end", {0, 1, 2, 3, 4, 5}, 256 * 1024 - 8},
                       Run{"two.bin changed at its start", {3, 4, 5}, 0}}) {
    SCOPED_TRACE(r.what);
    std::string bytes = packed_.bytes;
    if (r.changedAt >= 0) bytes[static_cast<size_t>(packed_.records[4].offset + r.changedAt)] ^= 1;
    ASSERT_TRUE(dat::OpenArchive(Write(bytes)));
    dat::TCopyPipeline pipeline;
    for (int index : r.order) {
      SCOPED_TRACE(index);
      rtl::TMemoryStream target;
      if (r.changedAt >= 0 && index == 4) {
        const auto e = ExpectThrows<dat::EPayloadMismatch>(
            [&] { dat::CopyEntryTo(pipeline, target, index, nullptr); });
        if (e) {
          EXPECT_EQ(e->Entry(), 4);
        }
        EXPECT_EQ(target.Size(), 0);
        continue;
      }
      dat::CopyEntryTo(pipeline, target, index, nullptr);
      EXPECT_TRUE(target.ToString() == expected[static_cast<size_t>(index)]);
    }
    dat::CloseArchive();
  }
}

TEST_F(PinnedReader, AByteChangedInAnEntryFailsThatEntryOnly) {
  // Offsets into big.bin: its first block, a block of a later piece (the workers'), its
  // last, short block.
  for (int64_t at : {int64_t{0}, 2 * kMiB + 300 * 1024, 3 * kMiB + 4}) {
    SCOPED_TRACE(at);
    std::string bytes = packed_.bytes;
    // The record's offset leads to the start of big.bin within the archive, and flipping a single
    // bit there is the smallest change possible.
    bytes[static_cast<size_t>(packed_.records[1].offset + at)] ^= 1;
    // Opening still succeeds, because the pinned digest does not cover entry bodies directly.
    ASSERT_TRUE(dat::OpenArchive(Write(bytes)));
    EXPECT_EQ(Extract(0), "name=P\r\n");
    const auto e = ExpectThrows<dat::EPayloadMismatch>([&] { Extract(1); });
    if (e) {
      EXPECT_EQ(e->Entry(), 1);
      EXPECT_EQ(e->EntryName(), "big.bin");
    }
    // The failed copy leaves the archive open and usable for the entries after it.
    EXPECT_EQ(Extract(3), "small");
    dat::CloseArchive();
  }
}

TEST_F(PinnedReader, AnythingElseChangedFailsTheOpen) {
  const int64_t end = static_cast<int64_t>(packed_.bytes.size());
  struct Change {
    const char* what;
    std::string bytes;
  };
  // Returns a changed copy, so packed_ stays intact for the next change.
  auto flipped = [&](int64_t at) {
    std::string b = packed_.bytes;
    b[static_cast<size_t>(at)] ^= 0x40;
    return b;
  };
  // The flips fall into the three hashed regions: header, directory and table. A byte more or less
  // changes the directory part, which runs to the end of the file. The last archive is well formed
  // but carries no digests, and must be refused while a pin is set.
  const std::vector<Change> changes = {
      {"signature", flipped(0)},
      {"table offset", flipped(3)},
      {"directory offset", flipped(8)},
      {"a record's name", flipped(packed_.dirStart + 1)},
      {"the last record's flag", flipped(end - 1)},
      {"the digest table", flipped(packed_.tableOffset + 4 + 40)},
      {"one byte more", packed_.bytes + '\0'},
      {"one byte less", packed_.bytes.substr(0, packed_.bytes.size() - 1)},
      {"empty", ""},
      {"without a table", dat::BuildArchive({{"options.setup.txt", "name=P\r\n", false}})},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    ExpectThrows<dat::EPayloadMismatch>([&] { dat::OpenArchive(Write(c.bytes)); });
    // A refused archive must leave no entries behind from a half-finished open.
    EXPECT_EQ(dat::DatPack.Count, 0);
  }
}

TEST_F(PinnedReader, ResourcesComeFromThePinnedArchiveOnly) {
  // A pinned archive without an options entry, and an options file planted beside it: the
  // file is not read, the options are missing as they would be without the file.
  rtl::TMemoryStream out;
  dat::DatWriter writer(out, true);
  writer.AddEntry("first.txt", std::string("first"), false);
  const Packed bare = Finished(writer, out);
  dat::RequirePayloadDigest(PinDigest(bare));
  ASSERT_TRUE(dat::OpenArchive(Write(bare.bytes)));
  testing_support::WriteBytes(dir_.File("options.setup.txt"), "name=Planted\r\n");
  testing_support::WriteBytes(dir_.File("other.txt"), "planted");
  testing_support::MessageRecorder messages;
  EXPECT_EQ(dat::LoadStrings("options.setup.txt")->Count(), 0);
  EXPECT_EQ(dat::TPack("other.txt").Size(), 0);
  EXPECT_EQ(dat::TPack("first.txt").ToString(), "first");
  EXPECT_EQ(
      messages.Messages(),
      (std::vector<std::string>{testing_support::Cp1251("Не найден файл \r\noptions.setup.txt"),
                                testing_support::Cp1251("Не найден файл \r\nother.txt")}));
}

TEST_F(PinnedReader, ATableChangedAfterTheOpenFailsTheFirstCopyNotTheOpen) {
  const std::string path = Write(packed_.bytes);
  ASSERT_TRUE(dat::OpenArchive(path));
  // The open only hashed the table: the copy reads it again, and must find what was pinned.
  std::string changed = packed_.bytes;
  changed[static_cast<size_t>(packed_.tableOffset + 4 + 32 * 3 + 31)] ^= 1;
  {
    // Rewritten while the archive is open: shared, as the archive's own handle shares it.
    rtl::TFileStream file(path, rtl::FileMode::Create, rtl::ShareMode::DenyNone);
    file.WriteBuffer(changed.data(), static_cast<int64_t>(changed.size()));
  }
  const auto e = ExpectThrows<dat::EPayloadMismatch>([&] { Extract(0); });
  if (e) {
    EXPECT_EQ(e->Entry(), 0);
  }
}

TEST(PinnedCopy, ReadsEachEntrysDigestsFromAnyPieceOfTheTableInAnyOrder) {
  // 9,000 entries of one byte: a table of two pieces, entry 8191's digest across their border.
  rtl::TMemoryStream out;
  dat::DatWriter writer(out, true);
  for (int i = 0; i < 9000; ++i)
    writer.AddEntry("e" + std::to_string(i), std::string(1, static_cast<char>(i % 251)),
                    i % 2 == 1);
  writer.Finish();
  const std::string bytes = out.ToString();
  const auto* header = reinterpret_cast<const uint8_t*>(bytes.data());
  const int64_t tableOffset = dat::LoadU32(header + dat::kSignatureSize);
  const int64_t dirStart = dat::DirectoryStart(dat::StoredDirOffset(header));
  ASSERT_GT(dirStart - tableOffset, 256 * 1024);
  dat::RequirePayloadDigest(PinDigest(bytes, tableOffset, dirStart));
  testing_support::TempDir dir;
  testing_support::WriteBytes(dir.File("t.dat"), bytes);
  ASSERT_TRUE(dat::OpenArchive(dir.File("t.dat")));
  for (int i : {8191, 8192, 5, 8999, 0, 8190}) {
    SCOPED_TRACE(i);
    rtl::TMemoryStream entry;
    dat::ExtractEntry(entry, i);
    EXPECT_EQ(entry.ToString(), std::string(1, static_cast<char>(i % 251)));
  }
  dat::CloseArchive();
}

// An archive of 150,000 entries of one block each, made by hand: its directory (two reads) and
// its table are 18 and 19 pieces, hashed by the workers as the directory is read and parsed. Both
// digests below were made with b3sum from the same bytes written by a script: the whole file's, and
// the pin's (b3sum of each 256 KiB piece of the directory, then of the table, then b3sum of the
// header followed by those digests' 32 bytes each).
constexpr int kManyEntries = 150000;
constexpr int64_t kManyTableOffset = dat::kHeaderSize;
constexpr int64_t kManyDirStart = kManyTableOffset + 4 + 32 * int64_t{kManyEntries};
const char kManyFileB3sum[] = "e9905c918462cbbed81d06532bc243aa3c451433bf5068e9eff08f01a845ef60";
const char kManyPinB3sum[] = "1a9c17b8a1b8bf0d7c04cf4045393d9775abbdaf80a84ea9f070b8fc3956eb96";

std::string ManyEntries() {
  std::string a = "BMA";
  dat::AppendLE(a, kManyTableOffset, 4);
  dat::AppendLE(a, kManyDirStart, 8);
  a += "B3T1";
  for (int64_t i = 0; i < 32 * int64_t{kManyEntries}; ++i)
    a.push_back(static_cast<char>((i * 7 + i / 1000) & 0xFF));
  for (int i = 0; i < kManyEntries; ++i) {
    char name[21];
    std::snprintf(name, sizeof name, "f%019d", i);
    a += dat::EncodeRecord(name, 128 * 1024, dat::kHeaderSize, static_cast<uint8_t>(i % 2));
  }
  return a;
}

class PinnedManyEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(dat::DigestToHex(dat::HashBytes(many_.data(), many_.size())), kManyFileB3sum);
    dat::TDigest pin;
    ASSERT_TRUE(dat::DigestFromHex(kManyPinB3sum, pin));
    dat::RequirePayloadDigest(pin);
  }
  void TearDown() override { dat::CloseArchive(); }
  std::string Write(const std::string& bytes) {
    const std::string path = dir_.File("many.dat");
    testing_support::WriteBytes(path, bytes);
    return path;
  }

  testing_support::TempDir dir_;
  const std::string many_ = ManyEntries();
};

TEST_F(PinnedManyEntries, OpensWithTheDigestB3sumGives) {
  ASSERT_TRUE(dat::OpenArchive(Write(many_)));
  ASSERT_EQ(dat::DatPack.Count, kManyEntries);
  EXPECT_EQ(std::string(dat::EntryAt(kManyEntries - 1).Name), "f0000000000000149999");
}

TEST_F(PinnedManyEntries, AByteChangedInAnyPieceFailsTheOpen) {
  constexpr int64_t kPiece = 256 * 1024;
  const int64_t end = static_cast<int64_t>(many_.size());
  // Each a byte of a name, a flag or a digest: the parse and the sizes stay as they were, only
  // the digests tell.
  const std::vector<std::pair<const char*, int64_t>> changes = {
      {"the first name byte", kManyDirStart + 1},
      {"the last byte of the directory's first piece", kManyDirStart + kPiece - 1},
      {"the first byte of its second piece", kManyDirStart + kPiece},
      {"the first byte of its second read", kManyDirStart + 4 * 1024 * 1024 + 1},
      {"the last byte of the file", end - 1},
      {"the table's first digest", kManyTableOffset + 4},
      {"the last byte of the table's first piece", kManyTableOffset + kPiece - 1},
      {"the first byte of its second piece", kManyTableOffset + kPiece},
      {"the table's last byte", kManyDirStart - 1},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.first);
    std::string bytes = many_;
    bytes[static_cast<size_t>(change.second)] ^= 1;
    ExpectThrows<dat::EPayloadMismatch>([&] { dat::OpenArchive(Write(bytes)); });
    EXPECT_EQ(dat::DatPack.Count, 0);
  }
}

TEST(PinnedTable, OfAnotherLengthThanItsEntriesNeedFailsEvenWithItsOwnPin) {
  // The digests of a table one block short, or one too long, pinned as they are.
  const std::string many = ManyEntries();
  for (int64_t blocks : {int64_t{kManyEntries} - 1, int64_t{kManyEntries} + 1}) {
    SCOPED_TRACE(blocks);
    const int64_t dirStart = kManyTableOffset + 4 + 32 * blocks;
    std::string a = many.substr(0, 7);
    dat::AppendLE(a, dirStart, 8);
    a += many.substr(static_cast<size_t>(kManyTableOffset), static_cast<size_t>(4 + 32 * blocks));
    if (blocks > kManyEntries) a.resize(static_cast<size_t>(dirStart), '\x11');
    a += many.substr(static_cast<size_t>(kManyDirStart));
    dat::RequirePayloadDigest(PinDigest(a, kManyTableOffset, dirStart));
    testing_support::TempDir dir;
    testing_support::WriteBytes(dir.File("t.dat"), a);
    ExpectThrows<dat::EPayloadMismatch>([&] { dat::OpenArchive(dir.File("t.dat")); });
    EXPECT_EQ(dat::DatPack.Count, 0);
  }
}

TEST(PayloadDigest, IsBlake3) {
  // The published digest of no input.
  EXPECT_EQ(dat::DigestToHex(dat::HashBytes("", 0)),
            "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
}

TEST(PayloadPin, ReadsBackWhatItWritesAndNothingElse) {
  const dat::TPin pin{"Игра.dat", dat::HashBytes("x", 1)};
  const auto back = dat::ParsePin(dat::EncodePin(pin));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->fileName, pin.fileName);
  EXPECT_EQ(back->digest, pin.digest);
  const std::string hex = dat::DigestToHex(pin.digest);
  for (const std::string& bad :
       {std::string(), hex, hex + "\n", hex.substr(1) + "\na.dat", hex + "\nsub\\a.dat",
        hex + "\nsub/a.dat", hex + "\nC:a.dat", hex + "\na.dat:x", "G" + hex.substr(1) + "\na.dat"})
    EXPECT_FALSE(dat::ParsePin(bad)) << bad;
}

}  // namespace
