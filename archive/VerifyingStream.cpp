// The verifying stream: block digests checked by a few workers while the copy goes on.
#include "archive/VerifyingStream.h"

#include <algorithm>
#include <cstring>

#include "archive/DatFormat.h"
#include "archive/PayloadMismatch.h"

namespace dat {

namespace {

// Up to one worker for each block of a piece, and one processor left for the copy.
int64_t WorkerCount() {
  const int64_t blocksPerPiece = kCopyChunkSize / kDigestBlockSize;
  const int64_t processors = std::max(1u, std::thread::hardware_concurrency());
  return std::min(blocksPerPiece, processors - 1);
}

// About 50 to 100 microseconds of yielding before a wait blocks: a block is hashed in about a
// hundred, and waking a blocked thread costs about as much.
constexpr int kYieldsBeforeBlocking = 200;

}  // namespace

TVerifyingStream::TVerifyingStream(rtl::TStream& target, const uint8_t* digests, int64_t blocks,
                                   int entry, std::string name, int64_t size)
    : target_(target),
      expected_(digests, digests + blocks * static_cast<int64_t>(kDigestSize)),
      entry_(entry),
      name_(std::move(name)),
      size_(size) {}

TVerifyingStream::~TVerifyingStream() {
  stop_.store(true);
  Notify();
  for (std::thread& worker : workers_) worker.join();
}

template <typename Ready>
void TVerifyingStream::Await(Ready ready) {
  for (int i = 0; i < kYieldsBeforeBlocking; ++i) {
    if (ready()) return;
    std::this_thread::yield();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, ready);
}

// Taking the mutex orders the change before a waiter's check under it: no wake-up is lost.
void TVerifyingStream::Notify() {
  { std::lock_guard<std::mutex> lock(mutex_); }
  changed_.notify_all();
}

bool TVerifyingStream::CheckBlock(const Piece& piece, int64_t i) const {
  const int64_t from = i * kDigestBlockSize;
  const int64_t count = std::min(kDigestBlockSize, piece.count - from);
  const TDigest got = HashBytes(piece.bytes + from, static_cast<size_t>(count));
  const size_t at = static_cast<size_t>(piece.firstBlock + i) * kDigestSize;
  return at + kDigestSize <= expected_.size() &&
         std::memcmp(got.data(), expected_.data() + at, kDigestSize) == 0;
}

void TVerifyingStream::StartWorkers() {
  const int64_t n = WorkerCount();
  for (int64_t i = 0; i < n; ++i) workers_.emplace_back([this] { Work(); });
}

bool TVerifyingStream::ClaimBlock(uint64_t generation, int64_t& block) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (generation_.load() != generation || nextBlock_ >= DigestBlocks(piece_.count)) return false;
  block = nextBlock_++;
  return true;
}

void TVerifyingStream::HashBlock(const Piece& piece, int64_t block) {
  try {
    if (!CheckBlock(piece, block)) blockDiffers_.store(true);
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) failure_ = std::current_exception();
  }
  if (blocksLeft_.fetch_sub(1) == 1) Notify();
}

void TVerifyingStream::Work() {
  uint64_t seen = 0;
  for (;;) {
    Await([&] { return generation_.load() != seen || stop_.load(); });
    if (stop_.load()) return;
    // The piece and its blocks are taken under the lock, so that a worker that woke late
    // never takes a block of a later piece for the one it saw.
    Piece piece;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen = generation_.load();
      piece = piece_;
    }
    for (int64_t block = 0; ClaimBlock(seen, block);) HashBlock(piece, block);
  }
}

void TVerifyingStream::Drain() {
  const uint64_t generation = generation_.load();
  for (int64_t block = 0; ClaimBlock(generation, block);) HashBlock(piece_, block);
  Await([this] { return blocksLeft_.load() == 0; });
}

void TVerifyingStream::ThrowIfDiffers() {
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failure = failure_;
  }
  if (failure) std::rethrow_exception(failure);
  if (blockDiffers_.load()) differs_ = true;
  if (differs_) throw EPayloadMismatch(entry_, name_);
}

int64_t TVerifyingStream::Write(const void* buffer, int64_t count) {
  ThrowIfDiffers();
  if (count <= 0) return target_.Write(buffer, count);
  // More bytes than the entry has, or a piece that does not start on a block: not the copy
  // this stream checks.
  if (passed_ + count > size_ || passed_ % kDigestBlockSize != 0) {
    differs_ = true;
    throw EPayloadMismatch(entry_, name_);
  }
  const Piece piece{static_cast<const uint8_t*>(buffer), count, passed_ / kDigestBlockSize};
  passed_ += count;
  if (count <= kDigestBlockSize || WorkerCount() < 1) {
    for (int64_t i = 0; i < DigestBlocks(count); ++i) {
      if (!CheckBlock(piece, i)) {
        differs_ = true;
        throw EPayloadMismatch(entry_, name_);
      }
    }
    return target_.Write(buffer, count);
  }
  if (workers_.empty()) StartWorkers();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    piece_ = piece;
    nextBlock_ = 0;
    blocksLeft_.store(DigestBlocks(count));
    generation_.fetch_add(1);
  }
  changed_.notify_all();
  // The workers hash while the target takes the bytes; on every way out the piece is done
  // before Write returns, since the bytes are the caller's only until then.
  int64_t written = 0;
  {
    struct DrainOnExit {
      TVerifyingStream& stream;
      ~DrainOnExit() { stream.Drain(); }
    } const drain{*this};
    written = target_.Write(buffer, count);
  }
  ThrowIfDiffers();
  return written;
}

int64_t TVerifyingStream::Seek(int64_t offset, rtl::SeekOrigin origin) {
  return target_.Seek(offset, origin);
}

void TVerifyingStream::Finish() {
  ThrowIfDiffers();
  if (passed_ != size_) throw EPayloadMismatch(entry_, name_);
}

}  // namespace dat
