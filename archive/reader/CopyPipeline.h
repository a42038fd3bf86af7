// The installation run's copy, as a pipeline: while the copy thread reads piece k+1 of an
// entry into one of a few fixed buffers, the checking stage hashes the blocks of piece k
// (BlockChecker.h, a pinned archive only) and the write stage, a thread of its own, writes
// piece k-1 to the file, taking each buffer only once its blocks are checked. No byte is
// copied between the stages; a buffer goes back to the reader once written.
//
// Made once per run and used for one entry after another; Copy returns once the entry is
// written whole, or throws with nothing of it in flight any more. What the write stage or a
// hashing worker met reaches the copy thread as the exception it was; a piece that differs
// from its digests is never written, and the copy throws EPayloadMismatch. An entry of one
// piece is read, checked and written on the copy thread (an entry of one block hashed there
// too): handing it over would cost more than it saves.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive/codec/DatCodec.h"
#include "archive/reader/BlockChecker.h"
#include "rtl/WaitLock.h"

namespace rtl {
class TStream;
}

namespace dat {

// The pieces of one entry, read by the copy thread: a RunReader reads them one by one, each
// into the memory its first argument gives (kCopyChunkSize bytes), and hands each to its second.
using ChunkMemory = std::function<uint8_t*()>;
using RunReader = std::function<void(const ChunkMemory& memory, const ChunkSink& sink)>;

struct TPipelineEntry {
  int index = 0;
  std::string name;
  int64_t size = 0;
  // Its blocks' digests, DigestBlocks(size) of them; null: copied unchecked.
  const std::vector<uint8_t>* digests = nullptr;
  // Which reading of the archive its bytes come from: a piece read ahead serves only a copy
  // from the same one.
  unsigned long source = 0;
};

class TCopyPipeline {
 public:
  // Buffers in the ring: one being read, one being hashed, one being written. A fourth buys
  // no speed measurably and costs its megabyte.
  static constexpr int kBuffers = 3;
  // Hashing workers at most: with the write thread, which hashes what no worker took of the
  // piece it waits for, three keep up with the copy of a 1.5 GiB entry under Wine (more buy
  // nothing measurable there), and each thread costs about 0.95 MiB of working set under Wine.
  static constexpr int kMaxWorkers = 3;
  // Entries read ahead at most: two give the hashing of one the time of a whole entry's copy.
  static constexpr int kReadAhead = 2;

  // hash: the checking stage's hash (tests slow it down or make it fail); workers: 0 for as
  // many as the processors the process may use less the copy thread, at most kMaxWorkers.
  explicit TCopyPipeline(BlockHash hash = nullptr, int workers = 0);
  ~TCopyPipeline();
  TCopyPipeline(const TCopyPipeline&) = delete;
  TCopyPipeline& operator=(const TCopyPipeline&) = delete;

  // Writes the entry's size bytes, as read delivers them, to target at its position.
  void Copy(rtl::TStream& target, const TPipelineEntry& entry, const RunReader& read);
  // Reads a checked entry of one piece and several blocks, one of the next to be copied, and
  // hands its blocks to the checking stage, so that they are hashed while the caller ends the
  // entries before and makes their files; its Copy then writes the piece once checked. Kept
  // after those read ahead when it follows the last of them (the next index, the same
  // source), in their place otherwise; a copy of anything but the first of them drops them
  // all. False when it was not read ahead: not such an entry, or kReadAhead are. What goes
  // wrong while reading ahead is not reported here: the copy meets it again.
  bool ReadAhead(const TPipelineEntry& entry, const RunReader& read);
  // Whether entry index of source is read ahead.
  bool IsReadAhead(int index, unsigned long source) const;

 private:
  struct Slot {
    std::vector<uint8_t> bytes;
    int64_t count = 0;
    TCheck check;
    bool checked = false;  // its blocks went to the checking stage
  };
  // An entry of one piece, on this thread alone.
  void CopyOnePiece(rtl::TStream& target, const TPipelineEntry& entry, const RunReader& read);
  // Checks and writes the piece read ahead for the entry; false when none was.
  bool CopyReadAhead(rtl::TStream& target, const TPipelineEntry& entry);
  // Forgets the pieces read ahead, once no worker reads them any more.
  void DropReadAhead() noexcept;
  // The free buffer for the next piece, waiting for the write stage to give one back.
  uint8_t* NextFree();
  // Hands the piece just read to the checking and the write stage.
  void Hand(const TPipelineEntry& entry, int64_t count);
  // Waits until every piece handed over is written or dropped.
  void Drain();
  void WriteStage();
  TBlockChecker& Checker();
  Slot& SlotAt(int64_t piece) { return slots_[static_cast<size_t>(piece % kBuffers)]; }

  const BlockHash hash_;
  const int workers_;
  std::unique_ptr<TBlockChecker> checker_;  // made for the first checked piece of the run
  Slot slots_[kBuffers];
  // The pieces read ahead, in the order of their entries, each with digests of its own.
  struct Ahead {
    Slot slot;
    TPipelineEntry entry;
    std::vector<uint8_t> digests;
  };
  Ahead& AheadAt(int i) { return ahead_[(aheadFirst_ + i) % kReadAhead]; }
  const Ahead& AheadAt(int i) const { return ahead_[(aheadFirst_ + i) % kReadAhead]; }
  Ahead ahead_[kReadAhead];
  int aheadFirst_ = 0;
  int aheadCount_ = 0;

  // Under mutex_: the pieces of the entry in flight, numbered from 0.
  rtl::TMutex mutex_;
  rtl::TCondition changed_;
  rtl::TStream* target_ = nullptr;
  int64_t handed_ = 0;   // pieces handed to the write stage
  int64_t written_ = 0;  // pieces it is done with, written or dropped
  bool mismatch_ = false;
  std::exception_ptr failure_;  // what the write stage or a worker met first
  bool stop_ = false;
  std::thread writer_;  // started for the first entry of more than one piece
};

}  // namespace dat
