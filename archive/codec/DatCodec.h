// The one codec of the data archive's layout (archive/codec/DatFormat.h): the little-endian fields,
// the header and the directory record decoded and encoded, scrambling, the buffered reading
// of a directory and the chunked copy of an entry's run. The reader, the writer, mkdat and
// the benchmark all go through it (its directory walker included), so that the layout is
// spelled out once.
//
// The byte-level parts are inline and need no library; the stream-level parts (below them)
// live in DatCodec.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/codec/DatFormat.h"

namespace rtl {
class TStream;
}  // namespace rtl

namespace dat {

// --- Little-endian fields ---------------------------------------------------------------

inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline uint64_t LoadU64(const uint8_t* p) {
  return static_cast<uint64_t>(LoadU32(p)) | static_cast<uint64_t>(LoadU32(p + 4)) << 32;
}

// Appends the low width bytes of value, least significant first.
inline void AppendLE(std::string& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// --- Header -----------------------------------------------------------------------------

inline constexpr int kDirOffsetAt = kSignatureSize + kReservedSize;

// Where the first have bytes of a header stop matching the signature: the index of the first
// byte that differs or is missing, or -1 when the signature is all there.
inline int SignatureMismatchAt(const uint8_t* header, size_t have) {
  for (int i = 0; i < kSignatureSize; ++i) {
    if (static_cast<size_t>(i) >= have || header[i] != static_cast<uint8_t>(kSignature[i]))
      return i;
  }
  return -1;
}

// True when header (kHeaderSize bytes) starts with the signature.
inline bool HasSignature(const uint8_t* header) {
  return SignatureMismatchAt(header, kHeaderSize) < 0;
}

// The directory offset exactly as stored, all 64 bits.
inline uint64_t StoredDirOffset(const uint8_t* header) { return LoadU64(header + kDirOffsetAt); }

// Where readers start the directory: only the low 32 bits of the stored offset, taken as
// signed. A negative result is a broken archive, never a place to read from.
inline int32_t DirectoryStart(uint64_t storedDirOffset) {
  return static_cast<int32_t>(static_cast<uint32_t>(storedDirOffset & 0xFFFFFFFF));
}

// The header our writer stores: signature, writer tag (or, when the archive has a digest
// table, the table's offset: archive/codec/DigestTable.h), directory offset.
std::string EncodeHeader(int64_t dirOffset, uint32_t digestTableOffset = 0);

// --- Directory record -------------------------------------------------------------------

// The fields that follow a record's name: size, offset, scrambled flag.
inline constexpr int kRecordFieldsSize = kRecordFixedSize - 1;  // 9

struct RecordFields {
  uint32_t size = 0;  // stored 32-bit values, unsigned; readers take them as signed
  uint32_t offset = 0;
  uint8_t flag = 0;
};

inline RecordFields DecodeRecordFields(const uint8_t* p) {
  return RecordFields{LoadU32(p), LoadU32(p + 4), p[8]};
}

inline bool IsScrambled(uint8_t flag) { return flag == kScrambledFlag; }

// The size of the record that starts at p, of left bytes to the directory's end: its fixed part
// and its name; 0 when the directory ends inside it (left is at least 1).
inline size_t RecordSizeAt(const uint8_t* p, size_t left) {
  const size_t size = static_cast<size_t>(kRecordFixedSize) + p[0];
  return size <= left ? size : 0;
}

// Serialises one directory record. Only the low 32 bits of size and offset go into the
// file, so tests can write values of 2^31 and more. A name over 255 bytes throws
// rtl::Exception naming it.
std::string EncodeRecord(const std::string& name, int64_t size, int64_t offset, uint8_t flag);

// --- Scrambling -------------------------------------------------------------------------

// Scrambles or descrambles (the same operation) n bytes in place.
inline void Scramble(uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) bytes[i] ^= kScrambleKey;
}

// --- Stream-level parts (DatCodec.cpp) --------------------------------------------------

// Bytes handed over in pieces; valid during the call only.
using ChunkSink = std::function<void(const uint8_t* bytes, size_t count)>;

// Reads the bytes of a directory front to back, from start up to end, through a buffer, so
// that a directory of many records costs a few large reads. A read at or past end, or one
// the file no longer has the bytes for, is the stream's read error.
class DirectoryReader {
 public:
  DirectoryReader(rtl::TStream& stream, int64_t start, int64_t end);

  int64_t Position() const { return position_; }
  int64_t Left() const { return end_ - position_; }

  // Copies count bytes to dest, or passes over them when dest is null.
  void ReadExact(void* dest, int64_t count);

 private:
  void Refill();

  rtl::TStream& stream_;
  int64_t position_;
  int64_t fetched_;
  int64_t end_;
  std::vector<uint8_t> buffer_;
  size_t next_ = 0;
};

// One directory record as the walk reads it.
struct DirectoryRecord {
  int64_t at = 0;          // where the record starts in the file
  uint8_t nameLength = 0;  // its first byte
  std::string_view name;   // the name's bytes: valid until the walk reads the next record
  RecordFields fields;
};

// The one walk over a directory's records, front to back, for the readers that stream it
// (mkdat's inspector, the benchmark's yardstick): each Next reads one whole record through a
// DirectoryReader. The installer's reader holds the directory's bytes whole and takes its
// records apart with RecordSizeAt and DecodeRecordFields, the same rules.
class DirectoryWalker {
 public:
  DirectoryWalker(rtl::TStream& stream, int64_t start, int64_t end);

  bool AtEnd() const { return reader_.Left() <= 0; }
  int64_t End() const { return reader_.Position() + reader_.Left(); }

  // Reads the record that starts here into record. False when the directory ends inside it:
  // record then holds only where it starts and its name's length, and nothing more is read.
  // A file that no longer has the bytes its size promised is the stream's read error.
  bool Next(DirectoryRecord& record);

 private:
  DirectoryReader reader_;
  char name_[kMaxNameLength];
};

// A buffer of n zero bytes; a size the memory cannot hold is the platform's out-of-memory error.
std::vector<uint8_t> AllocateBuffer(int64_t n);

// How a run is copied: before every chunk (may throw to stop the copy) and after every chunk
// but the last; either may be empty.
struct RunCopyHooks {
  std::function<void()> beforeChunk;
  std::function<void()> betweenChunks;
};

// Copies size bytes of source from offset to dest at its position in chunks of
// kCopyChunkSize, scrambling (or descrambling) each when scrambled. Reads are exact: a
// source that ends inside the run is the stream's read error, never bytes made up. The
// source is positioned for every chunk, so a hook may use it meanwhile.
void CopyRun(rtl::TStream& source, int64_t offset, int64_t size, bool scrambled, rtl::TStream& dest,
             const RunCopyHooks& hooks = {});
// The same copy with each chunk read into the memory chunkMemory gives (room for
// kCopyChunkSize bytes, or the whole run when shorter), then handed to sink: the bytes reach
// whoever gave the memory without a copy.
void CopyRun(rtl::TStream& source, int64_t offset, int64_t size, bool scrambled,
             const std::function<uint8_t*()>& chunkMemory, const ChunkSink& sink,
             const RunCopyHooks& hooks);

// The same copy handing each chunk to sink instead of writing it to a stream; the bytes are
// valid during the call only.
void CopyRun(rtl::TStream& source, int64_t offset, int64_t size, bool scrambled,
             const ChunkSink& sink);

}  // namespace dat
