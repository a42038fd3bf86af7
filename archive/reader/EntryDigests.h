// The digest table of a pinned archive (DigestTable.h), read at open for the pin's check but
// not kept: what stays in memory is where it lies and one digest of each of its segments, so
// that an entry's digests are read from the file when its copy starts and still are the bytes
// the pin covered (the file may change after the open).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/codec/DatCodec.h"
#include "archive/codec/PayloadDigest.h"

namespace rtl {
class TStream;
}

namespace dat {

class TEntryDigests {
 public:
  // Reads the table the header names, ending at dirStart, which must hold exactly blocks
  // digests; every byte of it is passed to observe, in order. Null, with nothing read outside
  // the table's place, when there is no such table: its offset or size do not fit in the
  // file (fileSize bytes) before the directory, or its magic is wrong. A read that falls
  // short is the stream's read error.
  static std::unique_ptr<TEntryDigests> Read(rtl::TStream& stream, const uint8_t* header,
                                             int64_t dirStart, int64_t fileSize, int64_t blocks,
                                             const ChunkSink& observe);

  // The digests of blocks blocks from block first on, read from the stream now. False when
  // the stream no longer has the bytes that were read at open.
  bool Of(rtl::TStream& stream, int64_t first, int64_t blocks, std::vector<uint8_t>& out);

  // Where the digests of entry index start, sizeOf(i) giving entry i's size: walked on from
  // the entry asked for last, so that copying every entry in order walks the sizes once.
  template <typename SizeOf>
  int64_t FirstBlockOf(int index, SizeOf sizeOf) {
    if (index < cursorIndex_) {
      cursorIndex_ = 0;
      cursorFirst_ = 0;
    }
    for (; cursorIndex_ < index; ++cursorIndex_)
      cursorFirst_ += DigestBlocks(std::max<int64_t>(sizeOf(cursorIndex_), 0));
    return cursorFirst_;
  }

 private:
  TEntryDigests(int64_t offset, int64_t size) : offset_(offset), size_(size) {}
  // Makes segment s the cached one, read and checked; false when it differs.
  bool Load(rtl::TStream& stream, int64_t s);

  const int64_t offset_;           // where the table starts in the file, its magic first
  const int64_t size_;             // its bytes, the magic included
  std::vector<TDigest> segments_;  // a digest of each segment of the table
  std::vector<uint8_t> cached_;    // the bytes of one segment, checked
  int64_t cachedSegment_ = -1;
  int cursorIndex_ = 0;
  int64_t cursorFirst_ = 0;
};

}  // namespace dat
