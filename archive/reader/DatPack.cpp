// The archive reader: one process-wide open archive, its directory in memory, lookup by
// name and extraction of an entry's bytes, descrambled.
#include "archive/reader/DatPack.h"

#include <algorithm>
#include <optional>

#include "archive/codec/DatCodec.h"
#include "archive/codec/DatFormat.h"
#include "archive/reader/ArchiveTexts.h"
#include "archive/reader/CopyPipeline.h"
#include "archive/reader/EntryDigests.h"
#include "archive/reader/PayloadMismatch.h"
#include "rtl/Errors.h"
#include "rtl/FileRoutines.h"
#include "rtl/Messages.h"
#include "rtl/TextRoutines.h"
#include "util/uUtils.h"

namespace dat {

TDatPack DatPack;

namespace {

// Changes whenever the open archive is released, so that a copy running across callbacks
// notices when a callback closed or replaced the archive under it.
unsigned long gArchiveGeneration = 0;

// The pin every open is checked against, once RequirePayloadDigest was called.
std::optional<TDigest> gPinDigest;

// Where the directory of the open archive starts, as the codec's rule says.
int32_t DirectoryStart() { return dat::DirectoryStart(static_cast<uint64_t>(DatPack.DirOffset)); }

// The pinned open: the header, the directory and the digest table read and hashed as they are
// parsed, every byte of them part of the digest (header, directory, table, in this order)
// that must equal the pin. Never the kept directory: the file may have changed since. What
// differs, or cannot be read, is the archive's mismatch; no message of its own is shown.
void ReadPinnedDirectory(const TDigest& pin) {
  rtl::TStream& stream = *DatPack.Stream;
  const int64_t fileSize = stream.Size();
  uint8_t header[dat::kHeaderSize] = {};
  stream.SetPosition(0);
  if (fileSize < dat::kHeaderSize || stream.Read(header, dat::kHeaderSize) != dat::kHeaderSize ||
      !dat::HasSignature(header))
    throw EPayloadMismatch(-1, "");
  DatPack.DirOffset = static_cast<int64_t>(dat::StoredDirOffset(header));
  const int32_t start = DirectoryStart();
  if (start < dat::kHeaderSize) throw EPayloadMismatch(-1, "");

  TDigestHasher hasher;
  hasher.Update(header, sizeof header);
  DatPack.Entries->Read(stream, start, fileSize,
                        [&hasher](const uint8_t* bytes, size_t n) { hasher.Update(bytes, n); });
  int64_t blocks = 0;
  for (const TData& e : *DatPack.Entries) blocks += DigestBlocks(std::max<int64_t>(e.Size, 0));
  auto table =
      TEntryDigests::Read(stream, header, start, fileSize, blocks,
                          [&hasher](const uint8_t* bytes, size_t n) { hasher.Update(bytes, n); });
  if (!table) throw EPayloadMismatch(-1, "");
  if (hasher.Final() != pin) throw EPayloadMismatch(-1, "");
  DatPack.Digests = std::move(table);
}

void ReadDirectory() {
  if (gPinDigest) return ReadPinnedDirectory(*gPinDigest);
  rtl::TStream& stream = *DatPack.Stream;
  const int64_t fileSize = stream.Size();
  if (fileSize == 0) return;  // an empty file is an archive without entries, unexamined

  // Plain reads: a file shorter than the header leaves the missing bytes zero.
  uint8_t header[dat::kHeaderSize] = {};
  stream.SetPosition(0);
  stream.Read(header, dat::kSignatureSize);
  stream.Read(header + dat::kSignatureSize, dat::kReservedSize);
  stream.Read(header + dat::kSignatureSize + dat::kReservedSize, dat::kDirOffsetSize);
  DatPack.DirOffset = static_cast<int64_t>(dat::StoredDirOffset(header));

  if (!dat::HasSignature(header)) {
    rtl::ShowMessage(dat::kBadSignature);
    throw rtl::Exception(dat::kBadSignature);
  }

  // A negative start would wrap to some other place: a broken archive, a read error.
  const int32_t start = DirectoryStart();
  if (start < 0) rtl::ThrowReadError();

  DatPack.Entries->Read(stream, start, fileSize);
}

// The checks both extraction routes make before touching the file: an Offset of 2^31 or
// more cannot be positioned to, which we report as the stream's read error rather than
// reading from a wrapped position; a Size of 2^31 or more asks for more memory than exists.
// A run that does not lie wholly in the data area, between the header and the directory
// where every writer puts it, is a broken entry: a read error too, so that a damaged size
// field never turns into bytes the archive does not hold.
void CheckRun(const TData& entry) {
  if (entry.Offset < 0) rtl::ThrowReadError();
  if (entry.Size < 0) rtl::ThrowOutOfMemory();
  if (entry.Size == 0) return;  // nothing is read
  const int64_t end = int64_t{entry.Offset} + entry.Size;
  if (entry.Offset < dat::kHeaderSize || end > DirectoryStart()) rtl::ThrowReadError();
}

}  // namespace

bool OpenArchive(const std::string& path) {
  DatPack.BaseDir = uUtils::GetExeDir();
  if (!rtl::FileExists(path)) return false;

  // Every failure while opening and reading closes the archive and reaches the caller as
  // one error, the archive's initialisation error: a caller that ignores the result must
  // not go on as if an empty archive had been read.
  try {
    CloseArchive();
    DatPack.FileName = path;
    const std::string folder = rtl::ExtractFilePath(path);
    if (!folder.empty()) DatPack.BaseDir = folder;
    DatPack.Entries = std::make_unique<TEntryList>();
    DatPack.Stream =
        std::make_unique<rtl::TFileStream>(path, rtl::FileMode::OpenRead, rtl::ShareMode::DenyNone);
    ReadDirectory();
  } catch (...) {
    CloseArchive();
    // A pinned archive that cannot be read whole is not the one pinned either.
    if (gPinDigest) throw EPayloadMismatch(-1, "");
    throw rtl::Exception(dat::kArchiveInitError);
  }
  return true;
}

void RequirePayloadDigest(const TDigest& digest) { gPinDigest = digest; }

void CloseArchive() {
  DatPack.Digests.reset();
  DatPack.Entries.reset();
  DatPack.Stream.reset();
  DatPack.FileName.clear();
  ++gArchiveGeneration;
}

int FindEntry(const std::string& name) {
  if (!DatPack.Entries) return -1;
  const std::string key = rtl::AnsiLowerCase(name);
  const TEntryList& entries = *DatPack.Entries;
  for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
    if (entries[static_cast<size_t>(i)].Name == key) return i;
  }
  return -1;
}

const TData& EntryAt(int index) {
  if (!DatPack.Entries || index < 0 || index >= static_cast<int>(DatPack.Entries->size())) {
    rtl::ThrowListIndexError(index);
  }
  return (*DatPack.Entries)[static_cast<size_t>(index)];
}

void ExtractEntry(rtl::TMemoryStream& dest, int index) {
  if (index < 0) return;
  // Sized whole before a byte is read, so that an entry the memory cannot hold fails as
  // out of memory before the file is touched, as reading it in one block did.
  const TData& entry = EntryAt(index);
  CheckRun(entry);
  dest.SetSize(entry.Size);
  dest.SetPosition(0);
  try {
    CopyEntryTo(dest, index, nullptr);
  } catch (...) {
    dest.SetSize(0);  // a failed extraction leaves no bytes behind, not even zeros
    throw;
  }
  dest.SetPosition(0);
}

void CheckEntryRun(int index) { CheckRun(EntryAt(index)); }

namespace {

// One entry's run as the pipeline copies it: a copy of the record (a callback may release the
// directory), its digests when pinned (its own, for the same reason), and its reader.
struct EntryRun {
  TData entry;
  TPipelineEntry piece;
  std::vector<uint8_t> digests;
  RunCopyHooks hooks;
  RunReader read;
};

// The run of entry index: what CheckRun throws, or EPayloadMismatch when the digest table is
// no longer the one the pin covered.
void PrepareRun(int index, EntryRun& run) {
  run.entry = EntryAt(index);
  CheckRun(run.entry);
  const unsigned long generation = gArchiveGeneration;
  run.piece = TPipelineEntry{index, run.entry.Name, run.entry.Size, nullptr, generation};
  if (DatPack.Digests) {
    const TEntryList& entries = *DatPack.Entries;
    const int64_t first = DatPack.Digests->FirstBlockOf(
        index, [&entries](int i) { return entries[static_cast<size_t>(i)].Size; });
    if (!DatPack.Digests->Of(*DatPack.Stream, first, DigestBlocks(run.entry.Size), run.digests))
      throw EPayloadMismatch(index, run.entry.Name);
    run.piece.digests = &run.digests;
  }
  // A callback that closed or reopened the archive took the stream away: the copy stops.
  run.hooks.beforeChunk = [generation] {
    if (generation != gArchiveGeneration || !DatPack.Stream) rtl::ThrowReadError();
  };
  rtl::TStream& source = *DatPack.Stream;
  const TData& entry = run.entry;
  const RunCopyHooks& hooks = run.hooks;
  run.read = [&source, &entry, &hooks](const ChunkMemory& memory, const ChunkSink& sink) {
    dat::CopyRun(source, entry.Offset, entry.Size, dat::IsScrambled(entry.Scrambled), memory, sink,
                 hooks);
  };
}

void CopyThrough(TCopyPipeline& pipeline, rtl::TStream& dest, int index,
                 const ChunkCallback& betweenChunks, bool readAhead) {
  if (index < 0) return;
  {
    EntryRun run;
    PrepareRun(index, run);
    run.hooks.betweenChunks = betweenChunks;
    pipeline.Copy(dest, run.piece, run.read);
  }
  // Pinned, the next entries' blocks are hashed while the caller ends this one and makes the
  // next files. An entry that cannot be read ahead is left to its own copy.
  if (!readAhead || !DatPack.Digests) return;
  for (int next = index + 1; next <= index + TCopyPipeline::kReadAhead && next < DatPack.Count;
       ++next) {
    if (pipeline.IsReadAhead(next, gArchiveGeneration)) continue;
    const int64_t size = EntryAt(next).Size;
    if (size <= kDigestBlockSize || size > kCopyChunkSize) return;  // not one for reading ahead
    try {
      EntryRun run;
      PrepareRun(next, run);
      if (!pipeline.ReadAhead(run.piece, run.read)) return;
    } catch (...) {
      return;  // met again by that entry's copy
    }
  }
}

}  // namespace

void CopyEntryTo(TCopyPipeline& pipeline, rtl::TStream& dest, int index,
                 const ChunkCallback& betweenChunks) {
  CopyThrough(pipeline, dest, index, betweenChunks, true);
}

void CopyEntryTo(rtl::TStream& dest, int index, const ChunkCallback& betweenChunks) {
  TCopyPipeline pipeline;
  CopyThrough(pipeline, dest, index, betweenChunks, false);
}

}  // namespace dat
