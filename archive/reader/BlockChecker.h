// The checking stage of the copy: a piece's 128 KiB blocks (PayloadDigest.h) hashed by a pool
// of workers and compared with the entry's digests while the copy goes on.
//
// One pool serves a whole run: its workers are started as blocks first wait for them and
// block on a condition variable while there is nothing to hash. A piece is a TCheck, handed
// over with Submit and awaited with Wait; its bytes and digests are read by the workers until
// Wait returns, so they must stay as they are until then. What a worker meets while hashing
// reaches the thread that waits as the exception it was.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <thread>
#include <vector>

#include "archive/codec/PayloadDigest.h"
#include "rtl/WaitLock.h"

namespace dat {

// Hashes one block: HashBytes, or a stand-in of a test's.
using BlockHash = TDigest (*)(const uint8_t* bytes, size_t count);

// One piece to check: count bytes at bytes, and the digests of its blocks, one per
// kDigestBlockSize bytes (the last block may be shorter).
struct TCheck {
  const uint8_t* bytes = nullptr;
  int64_t count = 0;
  const uint8_t* digests = nullptr;

  // Set under the pool's lock.
  int64_t left = 0;  // blocks not yet hashed
  bool differs = false;
  std::exception_ptr failure;  // the first exception a block's hash threw
};

// Whether every block of the piece matches its digest, all 32 bytes of it, hashed here.
bool CheckHere(const TCheck& check, BlockHash hash);

class TBlockChecker {
 public:
  // workers: how many threads hash at most (at least one).
  TBlockChecker(int workers, BlockHash hash);
  ~TBlockChecker();  // stops the workers; no piece may be in flight
  TBlockChecker(const TBlockChecker&) = delete;
  TBlockChecker& operator=(const TBlockChecker&) = delete;

  // Hands the piece's blocks to the workers.
  void Submit(TCheck& check);
  // Returns once every block of the piece is hashed: true when all match. Rethrows what a
  // worker met. With help, this thread hashes blocks of the piece that no worker took yet.
  bool Wait(TCheck& check, bool help);

  BlockHash Hash() const { return hash_; }

 private:
  struct Block {
    TCheck* check;
    int64_t index;
  };
  void Work();
  // Hashes the block and counts it done; takes the lock to do so.
  void Run(const Block& block);

  const int workerCount_;
  const BlockHash hash_;
  rtl::TMutex mutex_;
  rtl::TCondition work_;  // blocks queued, or stop
  rtl::TCondition done_;  // a piece's last block is done
  std::deque<Block> queue_;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace dat
