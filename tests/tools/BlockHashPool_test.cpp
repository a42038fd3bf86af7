// The packer's hashing pool against b3sum: every block's digest, in order, whatever the
// entries' sizes, the pieces they arrive in and the number of workers; a worker's failure
// reaching the caller as the exception it was; a slow hash that Finish must wait for.
#include "tools/mkdat/BlockHashPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CaseName.h"
#include "tests/tools/TempTree.h"

using mkdat::BlockHashPool;

namespace {

constexpr size_t kBlock = 128 * 1024;

std::string EntryBytes(size_t entry, size_t size) {
  return mkdat_test::PseudoRandomBytes(static_cast<uint32_t>(entry), size);
}

// Every block of every entry in order, as b3sum hashes it: one file a block, one b3sum.
std::vector<std::string> B3sumOfBlocks(const std::vector<std::string>& entries) {
  mkdat_test::TempTree dir;
  std::string command = "b3sum --no-names";
  int n = 0;
  for (const std::string& entry : entries) {
    for (size_t at = 0; at < entry.size(); at += kBlock) {
      const std::string path = dir.Write("b" + std::to_string(n++), entry.substr(at, kBlock));
      command += " '" + path + "'";
    }
  }
  std::vector<std::string> digests;
  if (n == 0) return digests;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) throw std::runtime_error("cannot run b3sum");
  char line[128];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr)
    digests.push_back(std::string(line).substr(0, 64));
  return digests;
}

std::vector<std::string> Hex(const std::vector<dat::TDigest>& digests) {
  std::vector<std::string> hex;
  for (const dat::TDigest& d : digests) hex.push_back(dat::DigestToHex(d));
  return hex;
}

// Feeds each entry in pieces of at most piece bytes, from a buffer the caller then spoils (as
// the packer's copy reuses its buffer at once), and returns the pool's digests.
std::vector<dat::TDigest> HashThroughPool(BlockHashPool& pool,
                                          const std::vector<std::string>& entries, size_t piece) {
  for (const std::string& entry : entries) {
    pool.BeginEntry();
    for (size_t at = 0; at < entry.size(); at += piece) {
      std::vector<uint8_t> buffer(entry.begin() + at,
                                  entry.begin() + std::min(entry.size(), at + piece));
      pool.Add(buffer.data(), buffer.size());
      std::fill(buffer.begin(), buffer.end(), 0xEE);
    }
  }
  return pool.Finish();
}

struct Layout {
  std::string label;
  std::vector<size_t> sizes;  // of each entry, in order
  size_t piece;               // the largest piece one Add gets
  unsigned workers;
};

class Digests : public ::testing::TestWithParam<Layout> {};

TEST_P(Digests, AreB3sumsOfEveryBlockInOrder) {
  const Layout& layout = GetParam();
  std::vector<std::string> entries;
  for (size_t i = 0; i < layout.sizes.size(); ++i)
    entries.push_back(EntryBytes(i, layout.sizes[i]));
  BlockHashPool pool(layout.workers);
  EXPECT_EQ(Hex(HashThroughPool(pool, entries, layout.piece)), B3sumOfBlocks(entries));
}

const std::vector<size_t> kManySmall(40, 3000);  // five batches: the ring goes round

INSTANTIATE_TEST_SUITE_P(
    Table, Digests,
    ::testing::Values(
        Layout{"no entries", {}, kBlock, 2}, Layout{"an empty entry", {0}, kBlock, 2},
        Layout{"one byte", {1}, kBlock, 2}, Layout{"exactly one block", {kBlock}, kBlock, 2},
        Layout{"one block and one byte", {kBlock + 1}, kBlock, 2},
        Layout{"empty entries between", {5, 0, kBlock, 0, 7}, kBlock, 2},
        Layout{"a full batch, then more", {8 * kBlock, 1, 3 * kBlock + 5}, 1 << 20, 2},
        Layout{"pieces across blocks", {9 * kBlock + 77}, 100000, 3},
        Layout{"pieces of one byte", {kBlock + 3, 2}, 1, 1},
        Layout{"many small entries, one worker", kManySmall, kBlock, 1},
        Layout{"many small entries, four workers", kManySmall, kBlock, 4},
        Layout{"large entries, one worker", {20 * kBlock + 9, 11 * kBlock}, 1 << 20, 1}),
    [](const auto& info) { return test_names::Camel(info.param.label); });

TEST(BlockHashPool, WaitsForASlowHashAndKeepsTheOrder) {
  // Later blocks finish first: each worker sleeps longer on the earlier blocks of its batch.
  std::vector<std::string> entries;
  for (size_t i = 0; i < 24; ++i) entries.push_back(EntryBytes(i, kBlock / 2 + i));
  BlockHashPool pool(3, [](const uint8_t* bytes, size_t count) {
    std::this_thread::sleep_for(std::chrono::milliseconds(count % 3 == 0 ? 6 : 1));
    return dat::HashBytes(bytes, count);
  });
  EXPECT_EQ(Hex(HashThroughPool(pool, entries, kBlock)), B3sumOfBlocks(entries));
}

struct WorkerFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST(BlockHashPool, AWorkersFailureReachesTheCallerAsItWas) {
  // Fails on a block of the third entry; the caller learns of it in Add or at the latest in
  // Finish, as the same kind of error with the same text.
  const std::string failing = EntryBytes(2, 1000);
  BlockHashPool pool(2, [&failing](const uint8_t* bytes, size_t count) {
    if (std::string(reinterpret_cast<const char*>(bytes), count) == failing)
      throw WorkerFault("the hash met a fault");
    return dat::HashBytes(bytes, count);
  });
  std::vector<std::string> entries;
  for (size_t i = 0; i < 30; ++i) entries.push_back(EntryBytes(i, 1000));
  try {
    HashThroughPool(pool, entries, kBlock);
    ADD_FAILURE() << "the worker's failure was lost";
  } catch (const WorkerFault& e) {
    EXPECT_STREQ(e.what(), "the hash met a fault");
  }
  // And every call after it says so again.
  EXPECT_THROW(pool.Finish(), WorkerFault);
}

TEST(BlockHashPool, HasWorkersWhenLeftToChooseTheirNumber) {
  BlockHashPool pool;
  EXPECT_GE(pool.Workers(), 1u);
  EXPECT_LE(pool.Workers(), 4u);
}

}  // namespace
