// The pinned reader: an archive with digests opens and extracts only while every byte it reads
// is the one pinned; the first entry whose bytes differ fails its copy, whichever of its blocks
// (hashed on the caller's thread or by the workers) holds the change. Pinning is process-wide,
// so these tests run in a program of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/codec/DatCodec.h"
#include "archive/codec/PayloadPin.h"
#include "archive/reader/ArchiveSession.h"
#include "archive/reader/CopyPipeline.h"
#include "archive/reader/DatPack.h"
#include "archive/reader/PayloadMismatch.h"
#include "archive/writer/DatWriter.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using testing_support::ExpectThrows;

constexpr int64_t kMiB = 1024 * 1024;

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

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

Packed Pack() {
  rtl::TMemoryStream out;
  dat::DatWriter writer(out, true);
  writer.AddEntry("options.setup.txt", std::string("name=P\r\n"), false);
  writer.AddEntry("big.bin", kBig, true);
  writer.AddEntry("empty", std::string(), false);
  writer.AddEntry("small.txt", std::string("small"), false);
  writer.AddEntry("two.bin", kTwoBlocks, true);
  writer.AddEntry("chunk.bin", kOneChunk, false);
  writer.Finish();
  Packed p{out.ToString(), writer.Records()};
  const auto* header = reinterpret_cast<const uint8_t*>(p.bytes.data());
  p.tableOffset = dat::LoadU32(header + dat::kSignatureSize);
  p.dirStart = dat::DirectoryStart(dat::StoredDirOffset(header));
  return p;
}

dat::TDigest PinDigest(const Packed& p) {
  const std::string& a = p.bytes;
  const std::string hashed = a.substr(0, dat::kHeaderSize) + a.substr(p.dirStart) +
                             a.substr(p.tableOffset, p.dirStart - p.tableOffset);
  return dat::HashBytes(hashed.data(), hashed.size());
}

class PinnedReader : public ::testing::Test {
 protected:
  void SetUp() override {
    packed_ = Pack();
    dat::RequirePayloadDigest(PinDigest(packed_));
  }
  void TearDown() override { dat::CloseArchive(); }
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
    bytes[static_cast<size_t>(packed_.records[1].offset + at)] ^= 1;
    ASSERT_TRUE(dat::OpenArchive(Write(bytes)));
    EXPECT_EQ(Extract(0), "name=P\r\n");
    const auto e = ExpectThrows<dat::EPayloadMismatch>([&] { Extract(1); });
    if (e) {
      EXPECT_EQ(e->Entry(), 1);
      EXPECT_EQ(e->EntryName(), "big.bin");
    }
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
  auto flipped = [&](int64_t at) {
    std::string b = packed_.bytes;
    b[static_cast<size_t>(at)] ^= 0x40;
    return b;
  };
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
  for (const std::string& bad : {std::string(), hex, hex + "\n", hex.substr(1) + "\na.dat",
                                 hex + "\nsub\\a.dat", "G" + hex.substr(1) + "\na.dat"})
    EXPECT_FALSE(dat::ParsePin(bad)) << bad;
}

}  // namespace
