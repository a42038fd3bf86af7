// The run's pipeline: a ring of buffers between the copy thread, the checking stage and the
// write stage, one lock and one condition variable for the ring.
#include "archive/reader/CopyPipeline.h"

#include <algorithm>

#include "archive/reader/PayloadMismatch.h"
#include "rtl/Errors.h"
#include "rtl/Processors.h"
#include "rtl/Streams.h"

namespace dat {

namespace {

constexpr int64_t kBlocksPerPiece = kCopyChunkSize / kDigestBlockSize;

// HashBytes takes a const void*, so its own address does not fit BlockHash.
TDigest HashBlock(const uint8_t* bytes, size_t count) { return HashBytes(bytes, count); }

// The copy thread's way out of the read when a stage failed: replaced by what the stage met.
struct StageFailed {};

}  // namespace

// One processor is left for the copy thread, but a single-processor machine still gets one worker.
TCopyPipeline::TCopyPipeline(BlockHash hash, int workers)
    : hash_(hash != nullptr ? hash : HashBlock),
      workers_(workers > 0 ? workers : std::clamp(rtl::UsableProcessors() - 1, 1, kMaxWorkers)) {}

// Pieces read ahead are awaited first, because workers may still be reading their buffers. The
// write stage is joined before the members it uses go away.
TCopyPipeline::~TCopyPipeline() {
  DropReadAhead();
  {
    rtl::TLockHold hold(mutex_);
    stop_ = true;
  }
  changed_.WakeAll();
  if (writer_.joinable()) writer_.join();
}

// Only the copy thread calls this, so creating the pool needs no lock. The write stage uses
// checker_ directly, and only for a piece whose submission has already created it.
TBlockChecker& TCopyPipeline::Checker() {
  if (!checker_) checker_ = std::make_unique<TBlockChecker>(workers_, hash_);
  return *checker_;
}

void TCopyPipeline::CopyOnePiece(rtl::TStream& target, const TPipelineEntry& entry,
                                 const RunReader& read) {
  Slot& slot = slots_[0];
  const ChunkMemory memory = [&slot, &entry] {
    if (static_cast<int64_t>(slot.bytes.size()) < entry.size)
      slot.bytes = AllocateBuffer(entry.size);
    return slot.bytes.data();
  };
  const ChunkSink sink = [this, &slot, &entry, &target](const uint8_t* bytes, size_t count) {
    const auto n = static_cast<int64_t>(count);
    if (entry.digests != nullptr) {
      TCheck& check = slot.check;
      check.bytes = bytes;
      check.count = n;
      check.digests = entry.digests->data();
      bool matches = false;
      // A single block is hashed on this thread without waking a worker. A piece of 300 KiB has
      // three blocks (128, 128 and 44 KiB) and is shared with the pool.
      if (n <= kDigestBlockSize) {
        matches = CheckHere(check, hash_);
      } else {
        Checker().Submit(check);
        matches = Checker().Wait(check, true);
      }
      // Thrown before the write, so bytes that differ never reach the target.
      if (!matches) throw EPayloadMismatch(entry.index, entry.name);
    }
    target.WriteBuffer(bytes, n);
  };
  read(memory, sink);
}

bool TCopyPipeline::ReadAhead(const TPipelineEntry& entry, const RunReader& read) {
  if (entry.digests == nullptr || entry.size <= kDigestBlockSize || entry.size > kCopyChunkSize)
    return false;
  if (aheadCount_ > 0) {
    const TPipelineEntry& last = AheadAt(aheadCount_ - 1).entry;
    // The ring holds consecutive entries of one source, in copy order; an entry that does not
    // continue it makes the pieces held useless.
    if (last.index + 1 != entry.index || last.source != entry.source) DropReadAhead();
  }
  if (aheadCount_ == kReadAhead) return false;
  Ahead& ahead = AheadAt(aheadCount_);
  try {
    ahead.entry = entry;
    // The digests are copied and the pointer redirected to the copy, since the workers read them
    // after this call has returned.
    ahead.digests = *entry.digests;
    ahead.entry.digests = &ahead.digests;
    const ChunkMemory memory = [&ahead, &entry] {
      if (static_cast<int64_t>(ahead.slot.bytes.size()) < entry.size)
        ahead.slot.bytes = AllocateBuffer(entry.size);
      return ahead.slot.bytes.data();
    };
    const ChunkSink sink = [this, &ahead](const uint8_t* bytes, size_t count) {
      ahead.slot.count = static_cast<int64_t>(count);
      ahead.slot.check.bytes = bytes;
      ahead.slot.check.count = ahead.slot.count;
      ahead.slot.check.digests = ahead.digests.data();
      Checker().Submit(ahead.slot.check);
      // Counted only once submitted: a read that throws earlier leaves the slot outside the ring,
      // with nothing to await.
      ++aheadCount_;
    };
    read(memory, sink);
  } catch (...) {
    // Read again, and met again, by the entry's own copy.
    return false;
  }
  return true;
}

bool TCopyPipeline::IsReadAhead(int index, unsigned long source) const {
  for (int i = 0; i < aheadCount_; ++i) {
    const TPipelineEntry& entry = AheadAt(i).entry;
    if (entry.index == index && entry.source == source) return true;
  }
  return false;
}

// Each piece is awaited even though its result is ignored, because its buffer may be reused only
// when no worker reads it. A nonzero aheadCount_ implies that checker_ exists.
void TCopyPipeline::DropReadAhead() noexcept {
  for (int i = 0; i < aheadCount_; ++i) {
    try {
      checker_->Wait(AheadAt(i).slot.check, true);
    } catch (...) {
      // A worker's failure on a piece nobody copies.
    }
  }
  aheadFirst_ = 0;
  aheadCount_ = 0;
}

bool TCopyPipeline::CopyReadAhead(rtl::TStream& target, const TPipelineEntry& entry) {
  if (aheadCount_ == 0) return false;
  Ahead& ahead = AheadAt(0);
  // Only the oldest piece can serve. On any difference the whole ring is dropped and the caller
  // reads the entry itself.
  if (ahead.entry.index != entry.index || ahead.entry.source != entry.source ||
      ahead.entry.size != entry.size || entry.digests == nullptr ||
      *entry.digests != ahead.digests) {
    DropReadAhead();
    return false;
  }
  // The piece leaves the ring before its result is known, so a mismatch or a write error does not
  // leave it counted. Its buffer stays untouched until a later ReadAhead.
  aheadFirst_ = (aheadFirst_ + 1) % kReadAhead;
  --aheadCount_;
  if (!checker_->Wait(ahead.slot.check, true)) throw EPayloadMismatch(entry.index, entry.name);
  target.WriteBuffer(ahead.slot.bytes.data(), ahead.slot.count);
  return true;
}

uint8_t* TCopyPipeline::NextFree() {
  bool failed = false;
  {
    rtl::TLockHold hold(mutex_);
    // Blocks while all buffers are in flight. A failure also ends the wait, so that the read stops
    // early.
    changed_.Wait(mutex_,
                  [this] { return handed_ - written_ < kBuffers || failure_ || mismatch_; });
    failed = failure_ || mismatch_;
  }
  // A stage failed: nothing more is read.
  if (failed) throw StageFailed{};
  Slot& slot = SlotAt(handed_);
  if (slot.bytes.size() < static_cast<size_t>(kCopyChunkSize))
    slot.bytes = AllocateBuffer(kCopyChunkSize);
  return slot.bytes.data();
}

void TCopyPipeline::Hand(const TPipelineEntry& entry, int64_t count) {
  // Only this thread changes handed_.
  Slot& slot = SlotAt(handed_);
  slot.count = count;
  slot.checked = entry.digests != nullptr;
  if (slot.checked) {
    slot.check.bytes = slot.bytes.data();
    slot.check.count = count;
    // handed_ is the piece's index in the entry, so every piece but the last must be a full chunk.
    // Piece 2 starts at block 2 * 8 = 16, which is byte 512 of the digests.
    slot.check.digests = entry.digests->data() + handed_ * kBlocksPerPiece * kDigestSize;
    // Submitted before handed_ advances: the write stage could otherwise wait on a check whose
    // left is still 0 and take it for a match.
    Checker().Submit(slot.check);
  }
  {
    rtl::TLockHold hold(mutex_);
    ++handed_;
  }
  changed_.WakeAll();
}

// Once this returns, the write stage touches no slot, failure_ or mismatch_ until more is handed
// over, so the copy thread may read the outcome without the lock.
void TCopyPipeline::Drain() {
  rtl::TLockHold hold(mutex_);
  changed_.Wait(mutex_, [this] { return written_ == handed_; });
}

void TCopyPipeline::WriteStage() {
  for (;;) {
    Slot* slot = nullptr;
    rtl::TStream* target = nullptr;
    {
      rtl::TLockHold hold(mutex_);
      changed_.Wait(mutex_, [this] { return stop_ || written_ < handed_; });
      // A stop with pieces still in flight does not end the loop; they are finished first.
      if (written_ == handed_) return;  // stopped with nothing in flight
      slot = &SlotAt(written_);
      target = target_;
    }
    // Every piece is awaited, also one that will not be written: the workers read its buffer
    // until its check is done. This thread hashes what no worker took yet of it: it would
    // only wait meanwhile.
    std::exception_ptr failure;
    bool differs = false;
    try {
      differs = slot->checked && !checker_->Wait(slot->check, true);
      bool write = false;
      {
        rtl::TLockHold hold(mutex_);
        // After the first failure or mismatch, later pieces are awaited but not written.
        write = !differs && !failure_ && !mismatch_;
      }
      if (write && target->Write(slot->bytes.data(), slot->count) != slot->count)
        rtl::ThrowWriteError();
    } catch (...) {
      failure = std::current_exception();
    }
    {
      rtl::TLockHold hold(mutex_);
      // Pieces pass here in order, so what is kept belongs to the earliest piece that went wrong.
      if (!failure_ && !mismatch_) {
        failure_ = failure;
        mismatch_ = differs && !failure;
      }
      // Advanced after a failure too, or Drain and NextFree would wait forever.
      ++written_;
    }
    changed_.WakeAll();
  }
}

void TCopyPipeline::Copy(rtl::TStream& target, const TPipelineEntry& entry, const RunReader& read) {
  // The digests are later indexed by block without a bounds check, so their length must be exact:
  // 300000 bytes need 3 blocks, 96 bytes of digests.
  if (entry.digests != nullptr &&
      entry.digests->size() != static_cast<size_t>(DigestBlocks(entry.size)) * kDigestSize)
    throw EPayloadMismatch(entry.index, entry.name);
  if (CopyReadAhead(target, entry)) return;
  if (entry.size <= kCopyChunkSize) return CopyOnePiece(target, entry, read);
  {
    // The previous copy ended drained, so the counters can restart while the write stage sleeps.
    rtl::TLockHold hold(mutex_);
    target_ = &target;
    handed_ = 0;
    written_ = 0;
    mismatch_ = false;
    failure_ = nullptr;
  }
  // Started by the first entry longer than one chunk, then kept for later ones.
  if (!writer_.joinable()) writer_ = std::thread([this] { WriteStage(); });
  const ChunkMemory memory = [this] { return NextFree(); };
  const ChunkSink sink = [this, &entry](const uint8_t*, size_t count) {
    Hand(entry, static_cast<int64_t>(count));
  };
  try {
    read(memory, sink);
  } catch (...) {
    // The pieces handed over are written still, as a copy that stopped there would have.
    Drain();
    // What a stage met comes first: it happened to an earlier piece.
    if (failure_) std::rethrow_exception(failure_);
    if (mismatch_) throw EPayloadMismatch(entry.index, entry.name);
    // Neither stage failed, so this is the read's own error; StageFailed cannot get this far, as
    // it is thrown only when one of the two is set.
    throw;
  }
  Drain();
  // A stage may also fail on the last pieces, after the read has ended normally.
  if (failure_) std::rethrow_exception(failure_);
  if (mismatch_) throw EPayloadMismatch(entry.index, entry.name);
}

}  // namespace dat
