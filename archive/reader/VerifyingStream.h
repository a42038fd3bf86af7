// A stream that passes every write on to its target and checks the bytes against the entry's
// block digests (DigestTable.h) in the same pass, so that the archive is read once.
//
// The blocks of a piece of more than one block are hashed by worker threads of the stream's
// own and by the caller, while the target takes the piece (a stream that writes behind copies
// it and writes the one before meanwhile); Write returns once every block of its piece is
// checked, so the bytes are used only during the call. A piece of one block is hashed at once,
// on the caller's thread: handing it over would cost more than hashing it. What goes wrong on
// a worker reaches the caller as the exception it was.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/codec/PayloadDigest.h"
#include "rtl/Streams.h"

namespace dat {

class TVerifyingStream : public rtl::TStream {
 public:
  // Checks the size bytes of entry (its index and name) written through it against its blocks'
  // digests (blocks of them at digests, copied).
  TVerifyingStream(rtl::TStream& target, const uint8_t* digests, int64_t blocks, int entry,
                   std::string name, int64_t size);
  ~TVerifyingStream() override;  // stops the workers; reports nothing
  TVerifyingStream(const TVerifyingStream&) = delete;
  TVerifyingStream& operator=(const TVerifyingStream&) = delete;

  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, rtl::SeekOrigin origin) override;
  int64_t Size() override { return target_.Size(); }
  void SetSize(int64_t size) override { target_.SetSize(size); }
  // Throws EPayloadMismatch when a block differed or the entry's bytes did not all come.
  void Finish();

 private:
  struct Piece {
    const uint8_t* bytes = nullptr;
    int64_t count = 0;
    int64_t firstBlock = 0;
  };
  // Hashes block i of the piece in flight and compares it; false when it differs.
  bool CheckBlock(const Piece& piece, int64_t i) const;
  // Checks it and counts it done; what goes wrong is kept for the caller.
  void HashBlock(const Piece& piece, int64_t block);
  // Takes and hashes blocks of the piece in flight until none is left; returns the generation
  // the last (failed) claim saw.
  uint32_t HashClaimedBlocks();
  // Hashes what no worker has taken yet of the piece in flight and waits for the rest; never
  // throws.
  void Drain();
  // Throws what a worker met, or the mismatch, once the piece is done.
  void ThrowIfDiffers();
  void StartWorkers();
  void Work();
  template <typename Ready>
  void Await(Ready ready, std::atomic<int>& asleep);
  void Notify();

  rtl::TStream& target_;
  const std::vector<uint8_t> expected_;
  const int entry_;
  const std::string name_;
  const int64_t size_;
  int64_t passed_ = 0;  // bytes written through so far
  bool differs_ = false;

  // The piece in flight: written by the caller only while no block of it is left unchecked,
  // and read by a thread only once it has claimed a block of it.
  Piece piece_;
  // Blocks are claimed with one atomic add on a word that holds the piece's generation, its
  // number of blocks and the next block to take (the layout is in the .cpp): no lock
  // on the way of a block.
  std::atomic<uint64_t> claim_{0};
  std::atomic<int64_t> blocksLeft_{0};  // blocks of the piece not yet checked
  std::atomic<bool> blockDiffers_{false};
  std::atomic<bool> failed_{false};  // failure_ is set
  std::atomic<bool> stop_{false};
  // Threads blocked in Await: the side that changes what they wait for takes the lock and
  // wakes them only when there are some.
  std::atomic<int> workersAsleep_{0};
  std::atomic<int> callerAsleep_{0};
  std::exception_ptr failure_;  // the first worker's exception, under mutex_
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> workers_;
};

}  // namespace dat
