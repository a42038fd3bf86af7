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

#include "archive/PayloadDigest.h"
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
  // Takes the next block of the piece of that generation, if one is left.
  bool ClaimBlock(uint64_t generation, int64_t& block);
  // Checks it and counts it done; what goes wrong is kept for the caller.
  void HashBlock(const Piece& piece, int64_t block);
  // Hashes what no worker has taken yet of the piece in flight and waits for the rest; never
  // throws.
  void Drain();
  // Throws what a worker met, or the mismatch, once the piece is done.
  void ThrowIfDiffers();
  void StartWorkers();
  void Work();
  template <typename Ready>
  void Await(Ready ready);
  void Notify();

  rtl::TStream& target_;
  const std::vector<uint8_t> expected_;
  const int entry_;
  const std::string name_;
  const int64_t size_;
  int64_t passed_ = 0;  // bytes written through so far
  bool differs_ = false;

  Piece piece_;                          // the piece in flight, under mutex_
  int64_t nextBlock_ = 0;                // its next block to take, under mutex_
  std::atomic<uint64_t> generation_{0};  // moves once per piece handed to the workers
  std::atomic<int64_t> blocksLeft_{0};   // blocks of the piece not yet checked
  std::atomic<bool> blockDiffers_{false};
  std::atomic<bool> stop_{false};
  std::exception_ptr failure_;  // the first worker's exception, under mutex_
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> workers_;
};

}  // namespace dat
