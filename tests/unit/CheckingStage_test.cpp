// The checking stage of the run's copy, as one table: the pipeline that checks an entry's blocks
// against its digests while it copies (CopyPipeline.h, BlockChecker.h). Each case copies the
// entry into a memory target; the outcome is the bytes the target got, or the error. (How the
// digests are read from a pinned archive's table, and a table that is short, missing or changed
// after the open, are the pinned reader's tests: PayloadPin_test.) Only checked bytes may reach the
// target, and the copy must not return before its last block is checked and its last piece written,
// which the slow stages would show.
//
// The expected digests are b3sum's, a fixed list below, never computed by the code tested.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "archive/codec/DatCodec.h"
#include "archive/codec/DatFormat.h"
#include "archive/codec/DigestTable.h"
#include "archive/reader/CopyPipeline.h"
#include "archive/reader/PayloadMismatch.h"
#include "rtl/Streams.h"
#include "tests/support/CaseName.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using testing_support::ExpectThrows;

constexpr int64_t kBlock = dat::kDigestBlockSize;
constexpr int64_t kPiece = dat::kCopyChunkSize;
constexpr int64_t kBig = 3 * kPiece + 5;  // three full pieces and a block of 5 bytes

// Byte i of every payload.
std::string Payload(int64_t size) {
  std::string bytes(static_cast<size_t>(size), '\0');
  for (int64_t i = 0; i < size; ++i)
    bytes[static_cast<size_t>(i)] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

// b3sum --no-names of each 131,072-byte block of Payload(kBig) in order (the last one 5
// bytes), then of its byte 131,072 alone (the second block of Payload(131073)).
const char* const kB3sum[] = {
    "1eb7093d9f5d45ae7677c9b401c99949ee9e5f258178fa1b470dfad1141cbee6",
    "1664f2e7ee24c35223a53b7f5ebbe0db0f0ebeadbadd365272568c6ea2cdd062",
    "588394da9cb8f2c7a7c572bbc626f15fbdf6703e9ab0aa600232e06a9dba2b00",
    "20a33ddbde6e497f92f5e8c9cf2db32f0d1bfbd6c7c0c86c3959f3d9a96b854f",
    "fa8d077ce4a3b66c3a4bdf6077de5585f8e15c72bbe522f65285bb6cb494bef7",
    "598e970c411da442bc5ef713b6e67f7966f42b8d0e34ef9f7cac09a8668e5303",
    "a412d32544ce7276adf7e0df1d29ccc4264c54037fa434df2c52024f2c867475",
    "e6a70493f38a331d0badd803ddc0c9e8a2ffab362a0cb1345218d99b07594a5c",
    "d143821c200cfcba07070fefc9cc366f1a061fad8e3cf6fe763144ea68de22ee",
    "c3f2f1908f6aaa6e041df0d67568584dec001e5b9d6a0f3ea00039e9e2dea0de",
    "36f5f2d239fd5211710be9edbd0eac336eb177aa22a7b51f67af97175a9aeba1",
    "9e3acb1118484c5641148bbb0a4e4518ec0434555a3659fc0fc90705b346e1af",
    "0f75dbbd33ec65c727bab7308d39c1424902b6aa2e1ae1d35e92f431c297974d",
    "59341f7ad1dca65085790fa516ab7e1e74b5af432ee925ab7beb81fadde0b873",
    "cf2356ce775eb2b531aeda86dac4d1413637c8c8c4b8a633200d65f326cea1c2",
    "ebb7882b807ec1df5cab7c7a5eb1a4fdd448e9060ec8997a93de0f2ba5fcefa2",
    "86b6502d031ab01b8ed940946d090ce21a76566aa8d28ccc9a2644d1072d5e44",
    "049aca796f2735e16fc8ca8e51600e9e000804be2f63e962ee32dbdbf2dce1c6",
    "100d36d1fa432334600ef20090871caa567ef9c3aa69c6e7a7d3bab95371b783",
    "8c5f49c05c43c21611aa3bb792ca00fffe0b1c2ba3d8e5c7b921f029073aef67",
    "1e7745b15a38b5e07f6d70adffb4323eb336c9f85267f0193e6f8de79393195d",
    "d654e024814ca4badb0690d2381d6ff3cf57622979648df68d3aeb4737d9a177",
    "3bc9a5abb028c871d6abd297a3944d7b245c9a2538d563dfc4834967c31b39e0",
    "5a2296d54a853c384269c4a544f3800686610a9beb7a32484c695472c2225aed",
    "3e72f4df87a9b9989e155e56ca023864f325ae409b41017ded0ad0b120593235",
    "295192ea1ec8566d563b1a7587e5f0198580cdbd043842f5090a4c197c20c67a",
};

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The digests of Payload(size)'s blocks, for the sizes the table uses.
std::vector<uint8_t> ExpectedDigests(int64_t size) {
  std::vector<uint8_t> out;
  const int64_t blocks = dat::DigestBlocks(size);
  for (int64_t b = 0; b < blocks; ++b) {
    const bool ownTail = size == kBlock + 1 && b == 1;
    const std::vector<uint8_t> d = FromHex(kB3sum[ownTail ? 25 : b]);
    out.insert(out.end(), d.begin(), d.end());
  }
  return out;
}

// A target that takes its time over every write.
class SlowTarget : public rtl::TMemoryStream {
 public:
  int64_t Write(const void* buffer, int64_t count) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    return rtl::TMemoryStream::Write(buffer, count);
  }
};

std::atomic<int> gHashCalls{0};

dat::TDigest Hash(const uint8_t* bytes, size_t count) { return dat::HashBytes(bytes, count); }
dat::TDigest SlowHash(const uint8_t* bytes, size_t count) {
  std::this_thread::sleep_for(std::chrono::milliseconds(4));
  return dat::HashBytes(bytes, count);
}
// Fails on the tenth block it is given, a block of the second piece: a worker's.
dat::TDigest FailingHash(const uint8_t* bytes, size_t count) {
  if (++gHashCalls == 10) throw std::runtime_error("hash failed");
  return dat::HashBytes(bytes, count);
}

enum class Stage { Plain, SlowHash, SlowTarget, FailingHash };
enum class Outcome { Written, Mismatch, HashFailed };

struct Case {
  const char* what;
  int64_t size;
  int64_t changedByte;   // the payload's byte changed, or -1
  int64_t digestTailOf;  // the block whose digest's last byte is changed, or -1
  Stage stage;
  Outcome outcome;
};

const Case kCases[] = {
    {"whole entry of three pieces and a bit", kBig, -1, -1, Stage::Plain, Outcome::Written},
    {"entry of zero bytes", 0, -1, -1, Stage::Plain, Outcome::Written},
    {"entry of exactly one block", kBlock, -1, -1, Stage::Plain, Outcome::Written},
    {"entry of one block and one byte", kBlock + 1, -1, -1, Stage::Plain, Outcome::Written},
    {"entry of one full piece", kPiece, -1, -1, Stage::Plain, Outcome::Written},
    {"digest differs in its last byte, first block", kBig, -1, 0, Stage::Plain, Outcome::Mismatch},
    {"digest differs in its last byte, last block", kBig, -1, 24, Stage::Plain, Outcome::Mismatch},
    {"digest differs in its last byte, one-block entry", kBlock, -1, 0, Stage::Plain,
     Outcome::Mismatch},
    {"digest differs in its last byte, one-piece entry", kPiece, -1, 7, Stage::Plain,
     Outcome::Mismatch},
    {"byte changed in the entry's first block", kBig, 0, -1, Stage::Plain, Outcome::Mismatch},
    {"byte changed in a middle block", kBig, kPiece + kPiece / 2 + 1, -1, Stage::Plain,
     Outcome::Mismatch},
    {"byte changed in the entry's last block", kBig, kBig - 1, -1, Stage::Plain, Outcome::Mismatch},
    {"byte changed in a full piece's first block", kBig, kPiece, -1, Stage::Plain,
     Outcome::Mismatch},
    {"byte changed in a full piece's middle block", kBig, kPiece + 3 * kBlock + 7, -1, Stage::Plain,
     Outcome::Mismatch},
    {"byte changed in a full piece's last block", kBig, 2 * kPiece - 1, -1, Stage::Plain,
     Outcome::Mismatch},
    {"byte changed in a one-piece entry's last block", kPiece, kPiece - 1, -1, Stage::Plain,
     Outcome::Mismatch},
    {"byte changed in a one-block entry", kBlock, kBlock - 1, -1, Stage::Plain, Outcome::Mismatch},
    {"byte changed in the byte after one block", kBlock + 1, kBlock, -1, Stage::Plain,
     Outcome::Mismatch},
    {"a worker's hash fails", kBig, -1, -1, Stage::FailingHash, Outcome::HashFailed},
    {"slow hash, last block changed", kBig, kBig - 1, -1, Stage::SlowHash, Outcome::Mismatch},
    {"slow hash, one-piece entry's last block changed", kPiece, kPiece - 1, -1, Stage::SlowHash,
     Outcome::Mismatch},
    {"slow hash, whole entry", kBig, -1, -1, Stage::SlowHash, Outcome::Written},
    {"slow target, whole entry", kBig, -1, -1, Stage::SlowTarget, Outcome::Written},
    {"slow target, last block changed", kBig, kBig - 1, -1, Stage::SlowTarget, Outcome::Mismatch},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

void CopyFrom(dat::TCopyPipeline& pipeline, rtl::TStream& target, rtl::TStream& source,
              const dat::TPipelineEntry& entry) {
  pipeline.Copy(target, entry, [&](const dat::ChunkMemory& memory, const dat::ChunkSink& sink) {
    dat::CopyRun(source, 0, entry.size, false, memory, sink, {});
  });
}

class CheckingStage : public ::testing::TestWithParam<Case> {};

TEST_P(CheckingStage, ChecksEveryBlockBeforeItsBytesAreWritten) {
  const Case& c = GetParam();
  std::vector<uint8_t> entryDigests = ExpectedDigests(c.size);
  if (c.digestTailOf >= 0) entryDigests[static_cast<size_t>((c.digestTailOf + 1) * 32 - 1)] ^= 1;

  const std::string payload = Payload(c.size);
  std::string stored = payload;
  if (c.changedByte >= 0) stored[static_cast<size_t>(c.changedByte)] ^= 0x20;
  rtl::TMemoryStream source;
  source.WriteBuffer(stored.data(), static_cast<int64_t>(stored.size()));

  gHashCalls = 0;
  const dat::BlockHash hash = c.stage == Stage::SlowHash      ? SlowHash
                              : c.stage == Stage::FailingHash ? FailingHash
                                                              : Hash;
  dat::TCopyPipeline pipeline(hash);
  std::unique_ptr<rtl::TMemoryStream> target = c.stage == Stage::SlowTarget
                                                   ? std::make_unique<SlowTarget>()
                                                   : std::make_unique<rtl::TMemoryStream>();
  const dat::TPipelineEntry entry{3, "e\\f.bin", c.size, &entryDigests};
  const auto copy = [&] { CopyFrom(pipeline, *target, source, entry); };
  switch (c.outcome) {
    case Outcome::Written:
      copy();
      // Right when the copy returns: every byte is there.
      ASSERT_EQ(target->Size(), c.size);
      EXPECT_TRUE(target->ToString() == payload);
      break;
    case Outcome::Mismatch: {
      const auto e = ExpectThrows<dat::EPayloadMismatch>(copy);
      if (e) {
        EXPECT_EQ(e->Entry(), 3);
        EXPECT_EQ(e->EntryName(), "e\\f.bin");
      }
      break;
    }
    case Outcome::HashFailed: {
      const auto e = ExpectThrows<std::runtime_error>(copy);
      if (e) {
        EXPECT_STREQ(e->what(), "hash failed");
      }
      break;
    }
  }
  // Only checked pieces, in order: nothing of the piece that differs, nor after it.
  const int64_t got = target->Size();
  EXPECT_TRUE(target->ToString() == payload.substr(0, static_cast<size_t>(got)));
  EXPECT_TRUE(got % kPiece == 0 || got == c.size) << got;
  if (c.outcome != Outcome::Written) {
    const int64_t firstBad = c.changedByte >= 0    ? c.changedByte
                             : c.digestTailOf >= 0 ? c.digestTailOf * kBlock
                                                   : c.size;
    EXPECT_LE(got, firstBad / kPiece * kPiece);
  }

  // The same pipeline copies the next entry as if nothing had happened.
  const std::vector<uint8_t> nextDigests = ExpectedDigests(kBig);
  const std::string next = Payload(kBig);
  rtl::TMemoryStream nextSource;
  nextSource.WriteBuffer(next.data(), kBig);
  rtl::TMemoryStream nextTarget;
  CopyFrom(pipeline, nextTarget, nextSource, dat::TPipelineEntry{4, "next", kBig, &nextDigests});
  EXPECT_TRUE(nextTarget.ToString() == next);
}

INSTANTIATE_TEST_SUITE_P(Table, CheckingStage, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return test_names::Camel(info.param.what); });

// Without digests the pipeline is the plain copy: every byte, for sizes around a piece.
TEST(CopyPipeline, CopiesUncheckedEntriesWhole) {
  dat::TCopyPipeline pipeline;
  for (int64_t size : {int64_t{0}, int64_t{1}, kPiece - 1, kPiece, kPiece + 1, 5 * kPiece + 3}) {
    SCOPED_TRACE(size);
    const std::string payload = Payload(size);
    rtl::TMemoryStream source;
    source.WriteBuffer(payload.data(), size);
    rtl::TMemoryStream target;
    target.WriteBuffer(">", 1);
    CopyFrom(pipeline, target, source, dat::TPipelineEntry{0, "e", size, nullptr});
    EXPECT_TRUE(target.ToString() == ">" + payload);
  }
}

// A write that falls short is the write error, on the copy thread, and nothing is written
// after it.
TEST(CopyPipeline, AShortWriteIsTheWriteError) {
  class Short : public rtl::TMemoryStream {
   public:
    int64_t Write(const void* buffer, int64_t count) override {
      return ++writes == 2 ? count - 1 : rtl::TMemoryStream::Write(buffer, count);
    }
    int writes = 0;
  };
  dat::TCopyPipeline pipeline;
  const std::string payload = Payload(kBig);
  rtl::TMemoryStream source;
  source.WriteBuffer(payload.data(), kBig);
  Short target;
  ExpectThrows<rtl::EWriteError>([&] {
    CopyFrom(pipeline, target, source, dat::TPipelineEntry{0, "e", kBig, nullptr});
  });
  EXPECT_EQ(target.writes, 2);
}

}  // namespace
