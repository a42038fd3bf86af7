// The packer's block digests, hashed on a few worker threads while the packer goes on reading
// and writing: the entries' bytes are copied into a ring of batches of whole blocks, each full
// batch is hashed by a worker, and the digests come back in the order the blocks were added.
// Small files are many blocks of a few kilobytes each, so the batches gather blocks across
// entries: the workers' share of the work never depends on how large one entry is.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "archive/codec/PayloadDigest.h"

namespace mkdat {

class BlockHashPool {
 public:
  using HashFn = std::function<dat::TDigest(const uint8_t* bytes, size_t count)>;

  // workers: the hashing threads, 0 for one per processor (at most four: the packer's own
  // thread reads and writes far slower than four of them hash). hash: a block's digest
  // (BLAKE3, dat::HashBytes, unless a test gives a slow or failing one).
  explicit BlockHashPool(unsigned workers = 0, HashFn hash = {});
  ~BlockHashPool();  // stops the workers; hashes nothing more, reports nothing
  BlockHashPool(const BlockHashPool&) = delete;
  BlockHashPool& operator=(const BlockHashPool&) = delete;

  // The bytes added next belong to a new entry: its first block starts with them.
  void BeginEntry();
  // The entry's next count bytes. They are copied: the caller may change them once Add
  // returns. Waits while every batch is being hashed; rethrows what a worker met.
  void Add(const uint8_t* bytes, size_t count);
  // The digest of every block added, in order, once the last is hashed. Rethrows what a
  // worker met, as the exception it was.
  std::vector<dat::TDigest> Finish();

  unsigned Workers() const { return static_cast<unsigned>(workers_.size()); }

 private:
  enum class State { Empty, Queued, Done };
  struct Batch {
    std::vector<uint8_t> bytes;  // kBatchSize bytes, allocated once
    size_t used = 0;
    std::vector<size_t> blockEnds;  // where each block of the batch ends in bytes
    std::vector<dat::TDigest> digests;
    std::exception_ptr error;
    State state = State::Empty;
  };

  void StartNewBlock();
  void Dispatch(size_t batch);
  // Waits for the batch to be hashed, then appends its digests to the result and empties it.
  void Collect(size_t batch);
  void Hash(Batch& batch) const;
  void Run();
  void Stop();

  HashFn hash_;
  std::vector<Batch> batches_;
  size_t filling_ = 0;      // the batch the caller's bytes go to
  bool blockOpen_ = false;  // whether the next bytes continue the batch's last block
  size_t blockFill_ = 0;    // bytes in that block
  std::vector<dat::TDigest> digests_;
  std::exception_ptr error_;  // the first thing a worker met, once collected

  std::mutex mutex_;
  std::condition_variable queued_;  // a batch to hash, or stop
  std::condition_variable hashed_;  // a batch is done
  std::deque<size_t> queue_;        // batches to hash, oldest first
  bool stop_ = false;
  std::vector<std::thread> workers_;  // last: started once everything they use exists
};

}  // namespace mkdat
