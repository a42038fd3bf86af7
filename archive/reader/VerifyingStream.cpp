// The verifying stream: block digests checked by a few workers while the copy goes on.
#include "archive/reader/VerifyingStream.h"

#include <algorithm>
#include <cstring>

#include "archive/codec/DatFormat.h"
#include "archive/reader/PayloadMismatch.h"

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

// The claim word: the piece's generation in the high 32 bits, its number of blocks in the next
// 16 and the next block to take in the low 16. Every thread adds one to take a block; a claim
// whose block is not below the piece's count takes nothing, and each thread stops after one
// such claim per piece, so the index never runs into the count's bits while the count leaves
// room for every thread's one claim too many.
constexpr uint64_t kFieldMask = 0xFFFF;
constexpr int64_t kMaxPieceBlocks = 0xFF00;
uint32_t GenerationOf(uint64_t claim) { return static_cast<uint32_t>(claim >> 32); }
int64_t BlocksOf(uint64_t claim) { return static_cast<int64_t>(claim >> 16 & kFieldMask); }
int64_t IndexOf(uint64_t claim) { return static_cast<int64_t>(claim & kFieldMask); }
uint64_t ClaimWord(uint32_t generation, int64_t blocks) {
  return static_cast<uint64_t>(generation) << 32 | static_cast<uint64_t>(blocks) << 16;
}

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

// Yields a while, then blocks, counted in asleep: whoever makes ready true stores it before it
// reads asleep (both sequentially consistent), so either the waiter sees the change before it
// blocks or the changer sees the waiter and wakes it.
template <typename Ready>
void TVerifyingStream::Await(Ready ready, std::atomic<int>& asleep) {
  for (int i = 0; i < kYieldsBeforeBlocking; ++i) {
    if (ready()) return;
    std::this_thread::yield();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  asleep.fetch_add(1);
  changed_.wait(lock, ready);
  asleep.fetch_sub(1);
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

void TVerifyingStream::HashBlock(const Piece& piece, int64_t block) {
  try {
    if (!CheckBlock(piece, block)) blockDiffers_.store(true);
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) failure_ = std::current_exception();
    failed_.store(true);
  }
  if (blocksLeft_.fetch_sub(1) == 1 && callerAsleep_.load() != 0) Notify();
}

// A claim below the count is a block of the piece its generation names, and that piece stays
// in piece_ until the block is counted done, so piece_ is read only after the claim.
uint32_t TVerifyingStream::HashClaimedBlocks() {
  for (;;) {
    const uint64_t claim = claim_.fetch_add(1);
    if (IndexOf(claim) >= BlocksOf(claim)) return GenerationOf(claim);
    HashBlock(piece_, IndexOf(claim));
  }
}

void TVerifyingStream::Work() {
  uint32_t seen = 0;
  for (;;) {
    Await([&] { return GenerationOf(claim_.load()) != seen || stop_.load(); }, workersAsleep_);
    if (stop_.load()) return;
    seen = HashClaimedBlocks();
  }
}

void TVerifyingStream::Drain() {
  HashClaimedBlocks();
  Await([this] { return blocksLeft_.load() == 0; }, callerAsleep_);
}

void TVerifyingStream::ThrowIfDiffers() {
  if (failed_.load()) {
    std::exception_ptr failure;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      failure = failure_;
    }
    std::rethrow_exception(failure);
  }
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
  // A piece of more blocks than the claim word counts (gigabytes at once) is hashed here too.
  if (count <= kDigestBlockSize || WorkerCount() < 1 || DigestBlocks(count) > kMaxPieceBlocks) {
    for (int64_t i = 0; i < DigestBlocks(count); ++i) {
      if (!CheckBlock(piece, i)) {
        differs_ = true;
        throw EPayloadMismatch(entry_, name_);
      }
    }
    return target_.Write(buffer, count);
  }
  if (workers_.empty()) StartWorkers();
  // Every block of the piece before is done (Drain), so no thread reads piece_ now; the new
  // claim word publishes it.
  piece_ = piece;
  blocksLeft_.store(DigestBlocks(count));
  claim_.store(ClaimWord(GenerationOf(claim_.load()) + 1, DigestBlocks(count)));
  if (workersAsleep_.load() != 0) Notify();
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
