// The archive reader: at most one data archive open for the whole process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/codec/DatFormat.h"
#include "archive/codec/PayloadDigest.h"
#include "archive/reader/DatDirectory.h"
#include "rtl/Streams.h"

namespace dat {

class TCopyPipeline;

// The number of entries of the open archive, read from its directory (0 when closed): a
// view of Entries, never a second count to keep in step with it.
class TEntryCount {
 public:
  explicit TEntryCount(const std::unique_ptr<TEntryList>& entries) : entries_(entries) {}
  TEntryCount(const TEntryCount&) = delete;
  TEntryCount& operator=(const TEntryCount&) = delete;
  operator int32_t() const {  // NOLINT: read like the number it is
    return entries_ ? static_cast<int32_t>(entries_->size()) : 0;
  }

 private:
  const std::unique_ptr<TEntryList>& entries_;
};

// The state of the open archive.
struct TDatPack {
  int64_t DirOffset = 0;
  std::unique_ptr<rtl::TFileStream> Stream;  // none when closed
  std::unique_ptr<TEntryList> Entries;       // none when closed; file order
  const TEntryCount Count{Entries};          // 0 when closed
  std::string FileName;                      // empty when closed
  std::string BaseDir;                       // ends with a backslash; survives closing
};

extern TDatPack DatPack;

// Opens the archive at path and reads its directory. False, with nothing changed but
// BaseDir, when no file is there. A failed open closes the archive and throws
// rtl::Exception(dat::kArchiveInitError).
bool OpenArchive(const std::string& path);
// From now on every OpenArchive checks the archive against this pin digest (PayloadPin.h):
// header, directory and digest table read and hashed in pieces, on a few workers while the
// directory is parsed, the table never held whole; and every extraction checks the entry's
// stored bytes against the table (read at the first extraction, and checked against the
// open's digests of its pieces) as it copies them. What differs throws dat::EPayloadMismatch
// (PayloadMismatch.h), from OpenArchive in place of its initialisation error.
void RequirePayloadDigest(const TDigest& digest);
// True once RequirePayloadDigest was called: what is read comes from the pinned archive only.
bool PayloadDigestRequired();
// Releases the open archive; the next OpenArchive reads its file anew.
void CloseArchive();
// Index of the entry whose name equals the lower-cased name byte for byte, the later one of
// duplicates; -1 when none or when closed.
int FindEntry(const std::string& name);
// The entry at index, decoded from the directory: its name points into the directory's bytes,
// valid until the archive is closed. Index outside 0..Count-1 throws rtl::EListError.
TData EntryAt(int index);
// Fills dest (fresh, empty) with the entry's file bytes, descrambled; dest ends at position 0.
// The same copy as CopyEntryTo, into dest sized for the whole entry first; a failure leaves
// dest empty.
// A negative index leaves dest untouched. An Offset of 2^31 or more throws rtl::EReadError,
// a Size of 2^31 or more rtl::EOutOfMemory; a run outside the data area (after the header,
// before the directory) or a file that now ends inside the run rtl::EReadError.
void ExtractEntry(rtl::TMemoryStream& dest, int index);

using ChunkCallback = std::function<void()>;
// Throws what extracting the entry would throw before reading any byte of it: EReadError for
// an Offset of 2^31 or more or a run outside the data area, EOutOfMemory for a Size of 2^31
// or more. Lets a caller fail an
// entry before it creates the entry's file.
void CheckEntryRun(int index);
// Writes the entry's file bytes to dest at its position in chunks of dat::kCopyChunkSize,
// descrambling chunk by chunk; calls betweenChunks after every chunk but the last.
// ExtractEntry is this copy into memory. A negative index writes nothing. Should the
// callback close or reopen the archive, the copy stops with rtl::EReadError. Pinned, the
// entry's bytes are checked against its digests as they are copied, and only checked bytes
// are written: what differs throws EPayloadMismatch.
void CopyEntryTo(rtl::TStream& dest, int index, const ChunkCallback& betweenChunks);
// The same copy through the run's pipeline (CopyPipeline.h), made once for a run of copies:
// an entry of more than one chunk is read, checked and written in overlapping stages. Pinned,
// the entries after index are read ahead (TCopyPipeline::kReadAhead of them) while each is
// one chunk of several blocks, and their blocks hashed meanwhile; what goes wrong with one is
// reported by its own copy.
void CopyEntryTo(TCopyPipeline& pipeline, rtl::TStream& dest, int index,
                 const ChunkCallback& betweenChunks);

}  // namespace dat
