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

TDigest HashBlock(const uint8_t* bytes, size_t count) { return HashBytes(bytes, count); }

// The copy thread's way out of the read when a stage failed: replaced by what the stage met.
struct StageFailed {};

}  // namespace

TCopyPipeline::TCopyPipeline(BlockHash hash, int workers)
    : hash_(hash != nullptr ? hash : HashBlock),
      workers_(workers > 0 ? workers : std::clamp(rtl::UsableProcessors() - 1, 1, kMaxWorkers)) {}

TCopyPipeline::~TCopyPipeline() {
  DropReadAhead();
  {
    rtl::TLockHold hold(mutex_);
    stop_ = true;
  }
  changed_.WakeAll();
  if (writer_.joinable()) writer_.join();
}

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
      if (n <= kDigestBlockSize) {
        matches = CheckHere(check, hash_);
      } else {
        Checker().Submit(check);
        matches = Checker().Wait(check, true);
      }
      if (!matches) throw EPayloadMismatch(entry.index, entry.name);
    }
    target.WriteBuffer(bytes, n);
  };
  read(memory, sink);
}

void TCopyPipeline::ReadAhead(const TPipelineEntry& entry, const RunReader& read) {
  DropReadAhead();
  if (entry.digests == nullptr || entry.size <= kDigestBlockSize || entry.size > kCopyChunkSize)
    return;
  try {
    aheadEntry_ = entry;
    aheadDigests_ = *entry.digests;
    aheadEntry_.digests = &aheadDigests_;
    const ChunkMemory memory = [this, &entry] {
      if (static_cast<int64_t>(ahead_.bytes.size()) < entry.size)
        ahead_.bytes = AllocateBuffer(entry.size);
      return ahead_.bytes.data();
    };
    const ChunkSink sink = [this](const uint8_t* bytes, size_t count) {
      ahead_.count = static_cast<int64_t>(count);
      ahead_.check.bytes = bytes;
      ahead_.check.count = ahead_.count;
      ahead_.check.digests = aheadDigests_.data();
      Checker().Submit(ahead_.check);
      ahead_.checked = true;
    };
    read(memory, sink);
  } catch (...) {
    // Read again, and met again, by the entry's own copy.
  }
}

void TCopyPipeline::DropReadAhead() noexcept {
  if (!ahead_.checked) return;
  ahead_.checked = false;
  try {
    checker_->Wait(ahead_.check, true);
  } catch (...) {
    // A worker's failure on a piece nobody copies.
  }
}

bool TCopyPipeline::CopyReadAhead(rtl::TStream& target, const TPipelineEntry& entry) {
  if (!ahead_.checked || aheadEntry_.index != entry.index || aheadEntry_.source != entry.source ||
      aheadEntry_.size != entry.size || entry.digests == nullptr ||
      *entry.digests != aheadDigests_) {
    DropReadAhead();
    return false;
  }
  ahead_.checked = false;
  if (!checker_->Wait(ahead_.check, true)) throw EPayloadMismatch(entry.index, entry.name);
  target.WriteBuffer(ahead_.bytes.data(), ahead_.count);
  return true;
}

uint8_t* TCopyPipeline::NextFree() {
  bool failed = false;
  {
    rtl::TLockHold hold(mutex_);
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
    slot.check.digests = entry.digests->data() + handed_ * kBlocksPerPiece * kDigestSize;
    Checker().Submit(slot.check);
  }
  {
    rtl::TLockHold hold(mutex_);
    ++handed_;
  }
  changed_.WakeAll();
}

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
        write = !differs && !failure_ && !mismatch_;
      }
      if (write && target->Write(slot->bytes.data(), slot->count) != slot->count)
        rtl::ThrowWriteError();
    } catch (...) {
      failure = std::current_exception();
    }
    {
      rtl::TLockHold hold(mutex_);
      if (!failure_ && !mismatch_) {
        failure_ = failure;
        mismatch_ = differs && !failure;
      }
      ++written_;
    }
    changed_.WakeAll();
  }
}

void TCopyPipeline::Copy(rtl::TStream& target, const TPipelineEntry& entry, const RunReader& read) {
  if (entry.digests != nullptr &&
      entry.digests->size() != static_cast<size_t>(DigestBlocks(entry.size)) * kDigestSize)
    throw EPayloadMismatch(entry.index, entry.name);
  if (CopyReadAhead(target, entry)) return;
  if (entry.size <= kCopyChunkSize) return CopyOnePiece(target, entry, read);
  {
    rtl::TLockHold hold(mutex_);
    target_ = &target;
    handed_ = 0;
    written_ = 0;
    mismatch_ = false;
    failure_ = nullptr;
  }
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
    throw;
  }
  Drain();
  if (failure_) std::rethrow_exception(failure_);
  if (mismatch_) throw EPayloadMismatch(entry.index, entry.name);
}

}  // namespace dat
