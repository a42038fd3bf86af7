// The digest table read in segments: hashed once for the pin and once for each segment's own
// digest at open, read back and checked segment by segment when an entry's copy starts.
#include "archive/reader/EntryDigests.h"

#include <algorithm>
#include <cstring>

#include "archive/codec/DigestTable.h"
#include "rtl/Errors.h"
#include "rtl/Streams.h"

namespace dat {

namespace {

// 2,048 digests: the entries copied one after another mostly find theirs in the segment read
// last.
constexpr int64_t kSegmentSize = 64 * 1024;

}  // namespace

// Each segment is read once and serves both purposes: observe gets its bytes, and segments_ keeps
// its digest for Load to compare with later.
std::unique_ptr<TEntryDigests> TEntryDigests::Read(rtl::TStream& stream, const uint8_t* header,
                                                   int64_t dirStart, int64_t fileSize,
                                                   int64_t blocks, const ChunkSink& observe) {
  const int64_t offset = StoredTableOffset(header);
  if (offset < kHeaderSize || dirStart > fileSize || offset + kDigestTableHeadSize > dirStart)
    return nullptr;
  const int64_t size = dirStart - offset;
  // Dividing the size rather than multiplying blocks keeps a huge count from overflowing. The
  // remainder test refuses a table with stray bytes after its last full digest.
  if (blocks < 0 || (size - kDigestTableHeadSize) / static_cast<int64_t>(kDigestSize) != blocks ||
      (size - kDigestTableHeadSize) % static_cast<int64_t>(kDigestSize) != 0)
    return nullptr;
  std::unique_ptr<TEntryDigests> table(new TEntryDigests(offset, size));
  std::vector<uint8_t> segment = AllocateBuffer(std::min(size, kSegmentSize));
  table->segments_.reserve(static_cast<size_t>((size + kSegmentSize - 1) / kSegmentSize));
  stream.SetPosition(offset);
  // The last segment may be shorter: a table of 150,000 bytes gives pieces of 65,536, 65,536 and
  // 18,928, so three digests.
  for (int64_t at = 0; at < size; at += kSegmentSize) {
    const int64_t n = std::min(kSegmentSize, size - at);
    stream.ReadBuffer(segment.data(), n);
    if (at == 0 && std::memcmp(segment.data(), kDigestTableMagic, kDigestTableHeadSize) != 0)
      return nullptr;
    observe(segment.data(), static_cast<size_t>(n));
    table->segments_.push_back(HashBytes(segment.data(), static_cast<size_t>(n)));
  }
  return table;
}

bool TEntryDigests::Load(rtl::TStream& stream, int64_t s) {
  if (s == cachedSegment_) return true;
  // Forgotten before cached_ is overwritten, so a short read, a mismatch or an exception can't
  // leave unchecked bytes marked as a valid segment.
  cachedSegment_ = -1;
  const int64_t at = s * kSegmentSize;
  const int64_t n = std::min(kSegmentSize, size_ - at);
  cached_.resize(static_cast<size_t>(n));
  stream.SetPosition(offset_ + at);
  if (stream.Read(cached_.data(), n) != n) return false;
  if (HashBytes(cached_.data(), cached_.size()) != segments_[static_cast<size_t>(s)]) return false;
  cachedSegment_ = s;
  return true;
}

// Moves the stream's position whenever a segment has to be loaded. After false, out may be partly
// filled and must not be used.
bool TEntryDigests::Of(rtl::TStream& stream, int64_t first, int64_t blocks,
                       std::vector<uint8_t>& out) {
  const int64_t from = kDigestTableHeadSize + first * static_cast<int64_t>(kDigestSize);
  const int64_t to = from + blocks * static_cast<int64_t>(kDigestSize);
  if (first < 0 || blocks < 0 || to > size_) return false;
  out.resize(static_cast<size_t>(to - from));
  for (int64_t at = from; at < to;) {
    const int64_t s = at / kSegmentSize;
    if (!Load(stream, s)) return false;
    // Segments are cut from the table's start, magic included, so a range may cross a boundary:
    // bytes 65,000 to 65,960 take 536 from segment 0, then 424 from segment 1.
    const int64_t end = std::min(to, (s + 1) * kSegmentSize);
    std::copy(cached_.begin() + (at - s * kSegmentSize), cached_.begin() + (end - s * kSegmentSize),
              out.begin() + (at - from));
    at = end;
  }
  return true;
}

}  // namespace dat
