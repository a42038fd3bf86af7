// The archive reader: one process-wide open archive, its directory in memory, lookup by
// name and extraction of an entry's bytes, descrambled.
#include "archive/reader/DatPack.h"

#include <algorithm>
#include <optional>

#include "archive/codec/DatCodec.h"
#include "archive/codec/DatFormat.h"
#include "archive/codec/DigestTable.h"
#include "archive/codec/PayloadPin.h"
#include "archive/reader/ArchiveTexts.h"
#include "archive/reader/CopyPipeline.h"
#include "archive/reader/PayloadMismatch.h"
#include "rtl/Errors.h"
#include "rtl/FileRoutines.h"
#include "rtl/Messages.h"
#include "rtl/TaskPool.h"
#include "rtl/TextRoutines.h"
#include "util/uUtils.h"

namespace dat {

TDatPack DatPack;

namespace {

// Changes whenever the open archive is released, so that a copy running across callbacks
// notices when a callback closed or replaced the archive under it.
unsigned long gArchiveGeneration = 0;

// The pin every open is checked against, once RequirePayloadDigest was called, and what the
// pinned open of the archive found: its header and the digests of its table's pieces, against
// which the copies check the table's bytes they read; and the table's piece read last, checked,
// with where the blocks of one entry start, so that copies in order read each piece once.
std::optional<TDigest> gPinDigest;
struct TPinnedOpen {
  uint8_t header[dat::kHeaderSize] = {};
  std::vector<TDigest> tablePieces;
  int64_t pieceRead = -1;
  std::vector<uint8_t> piece;
  size_t cursorEntry = 0;
  int64_t cursorBlock = 0;  // the first block of entry cursorEntry
};
std::optional<TPinnedOpen> gPinned;

// Where the directory of the open archive starts, as the codec's rule says.
int32_t DirectoryStart() { return dat::DirectoryStart(static_cast<uint64_t>(DatPack.DirOffset)); }

// Hashing workers for the pinned open: at most this many (under Wine each thread costs about
// 1 MiB of memory), and none for an archive whose pinned bytes are only a few pieces (read and
// hashed on the caller's thread instead).
constexpr int kMaxPinWorkers = 3;
constexpr int64_t kPiecesWorthAWorker = 4;
// The pinned bytes are read in runs of this many pieces, each run by one task.
constexpr int64_t kPiecesPerRun = 16;

// One region of the pinned bytes: its place in the file, and where its pieces' digests go.
struct TPinnedRegion {
  int64_t offset = 0;
  int64_t size = 0;
  TDigest* digests = nullptr;
};

// Reads pieces first to last (exclusive) of region through stream, each into dest at its place
// in the region (or, when dest is null, one after the other into a buffer of its own), and
// hashes each into the region's digests.
void HashPieces(rtl::TStream& stream, const TPinnedRegion& region, int64_t first, int64_t last,
                uint8_t* dest) {
  std::vector<uint8_t> own;
  for (int64_t p = first; p < last; ++p) {
    const int64_t n = std::min(kPinPieceSize, region.size - p * kPinPieceSize);
    if (dest == nullptr) own.resize(static_cast<size_t>(n));
    uint8_t* const piece = dest != nullptr ? dest + p * kPinPieceSize : own.data();
    if (dest != nullptr) TouchPages(piece, static_cast<size_t>(n));
    stream.SetPosition(region.offset + p * kPinPieceSize);
    if (stream.Read(piece, n) != n) throw EPayloadMismatch(-1, "");
    region.digests[p] = HashBytes(piece, static_cast<size_t>(n));
  }
}

// The pinned open: the header, the digest table and the directory, every byte of them part of
// the digest that must equal the pin (PayloadPin.h). Both are read in runs of pieces, each run
// by a task with a handle of its own, the directory's straight into the directory's place, and
// each piece is hashed as it is read; the caller's thread takes tasks too, then parses the
// directory. Never the kept directory: the file may have changed since (the table's bytes a
// copy uses are read again and checked against these pieces' digests). What differs, or
// cannot be read, is the archive's mismatch; no message of its own is shown.
void ReadPinnedDirectory(const TDigest& pin) {
  rtl::TStream& stream = *DatPack.Stream;
  const int64_t fileSize = stream.Size();
  TPinnedOpen opened;
  uint8_t* const header = opened.header;
  stream.SetPosition(0);
  if (fileSize < dat::kHeaderSize || stream.Read(header, dat::kHeaderSize) != dat::kHeaderSize ||
      !dat::HasSignature(header))
    throw EPayloadMismatch(-1, "");
  DatPack.DirOffset = static_cast<int64_t>(dat::StoredDirOffset(header));
  const int64_t start = DirectoryStart();
  const int64_t tableOffset = StoredTableOffset(header);
  if (start < dat::kHeaderSize || start >= fileSize || tableOffset < dat::kHeaderSize ||
      tableOffset + kDigestTableHeadSize > start)
    throw EPayloadMismatch(-1, "");

  const TPinnedRegion directory{start, fileSize - start};
  const TPinnedRegion table{tableOffset, start - tableOffset};
  const int64_t dirPieces = PinPieces(directory.size);
  const int64_t allPieces = dirPieces + PinPieces(table.size);
  std::vector<TDigest> pieces(static_cast<size_t>(allPieces));  // outlives the pool's tasks
  const TPinnedRegion regions[] = {{directory.offset, directory.size, pieces.data()},
                                   {table.offset, table.size, pieces.data() + dirPieces}};
  uint8_t* const dirBytes = DatPack.Entries->Reserve(directory.size);
  {
    PrepareHashing();
    rtl::TTaskPool pool(allPieces < kPiecesWorthAWorker
                            ? 0
                            : rtl::TTaskPool::WorkersFor(allPieces, kMaxPinWorkers));
    if (pool.Workers() == 0) {
      for (const TPinnedRegion& region : regions)
        HashPieces(stream, region, 0, PinPieces(region.size),
                   &region == regions ? dirBytes : nullptr);
      DatPack.Entries->Parse();
    } else {
      // The directory's runs first: once they are in, it is parsed while the table's are hashed.
      const std::string path = DatPack.FileName;
      std::vector<rtl::TTaskPool::Ticket> directoryRuns;
      for (const TPinnedRegion& region : regions) {
        uint8_t* const dest = &region == regions ? dirBytes : nullptr;
        const int64_t count = PinPieces(region.size);
        for (int64_t first = 0; first < count; first += kPiecesPerRun) {
          const int64_t last = std::min(count, first + kPiecesPerRun);
          const rtl::TTaskPool::Ticket ticket = pool.Submit([path, &region, first, last, dest] {
            rtl::TFileStream own(path, rtl::FileMode::OpenRead, rtl::ShareMode::DenyNone);
            HashPieces(own, region, first, last, dest);
          });
          if (dest != nullptr) directoryRuns.push_back(ticket);
        }
      }
      for (const rtl::TTaskPool::Ticket run : directoryRuns) pool.WaitFor(run);
      DatPack.Entries->Parse();
      pool.Wait();
    }
  }

  // The table holds exactly the blocks of these entries.
  if (table.size !=
      kDigestTableHeadSize + DatPack.Entries->Blocks() * static_cast<int64_t>(kDigestSize))
    throw EPayloadMismatch(-1, "");
  if (CombinePinDigest(header, pieces) != pin) throw EPayloadMismatch(-1, "");
  opened.tablePieces.assign(pieces.begin() + dirPieces, pieces.end());
  gPinned = std::move(opened);
}

// The block digests of entry index of the archive opened pinned, read from its table when the
// entry's copy starts: each piece of the table they lie in is read whole and checked against
// the open's digest of it (the file may have changed since). What differs, or cannot be read,
// fails the copy of the entry as its mismatch.
std::vector<uint8_t> PinnedEntryDigests(int index, const TData& entry) {
  TPinnedOpen& pinned = *gPinned;
  const TEntryList& entries = *DatPack.Entries;
  const auto at = static_cast<size_t>(index);
  // From the nearest of the first entry, the last one asked for and the end (whose first block
  // is the count of all), so that copies in order, and the options found near the end, walk
  // over few entries.
  const auto blocksOf = [&entries](size_t i) {
    return DigestBlocks(std::max<int64_t>(entries[i].Size, 0));
  };
  const size_t fromCursor =
      at > pinned.cursorEntry ? at - pinned.cursorEntry : pinned.cursorEntry - at;
  if (at < fromCursor) {
    pinned.cursorEntry = 0;
    pinned.cursorBlock = 0;
  }
  if (entries.size() - at < std::min(at, fromCursor)) {
    pinned.cursorEntry = entries.size();
    pinned.cursorBlock = entries.Blocks();
  }
  for (; pinned.cursorEntry < at; ++pinned.cursorEntry)
    pinned.cursorBlock += blocksOf(pinned.cursorEntry);
  for (; pinned.cursorEntry > at; --pinned.cursorEntry)
    pinned.cursorBlock -= blocksOf(pinned.cursorEntry - 1);

  const int64_t tableOffset = StoredTableOffset(pinned.header);
  const int64_t tableSize = DirectoryStart() - tableOffset;
  std::vector<uint8_t> digests(static_cast<size_t>(DigestBlocks(entry.Size)) * kDigestSize);
  const int64_t from = kDigestTableHeadSize + pinned.cursorBlock * int64_t{kDigestSize};
  for (size_t done = 0; done < digests.size();) {
    const int64_t byte = from + static_cast<int64_t>(done);
    const int64_t p = byte / kPinPieceSize;
    if (p != pinned.pieceRead) {
      pinned.pieceRead = -1;
      const int64_t n = std::min(kPinPieceSize, tableSize - p * kPinPieceSize);
      if (p >= static_cast<int64_t>(pinned.tablePieces.size()) || n <= 0)
        throw EPayloadMismatch(index, entry.Name);
      pinned.piece.resize(static_cast<size_t>(n));
      DatPack.Stream->SetPosition(tableOffset + p * kPinPieceSize);
      if (DatPack.Stream->Read(pinned.piece.data(), n) != n ||
          HashBytes(pinned.piece.data(), pinned.piece.size()) !=
              pinned.tablePieces[static_cast<size_t>(p)])
        throw EPayloadMismatch(index, entry.Name);
      pinned.pieceRead = p;
    }
    const auto inPiece = static_cast<size_t>(byte - p * kPinPieceSize);
    const size_t take = std::min(digests.size() - done, pinned.piece.size() - inPiece);
    std::copy_n(pinned.piece.data() + inPiece, take, digests.data() + done);
    done += take;
  }
  return digests;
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

bool PayloadDigestRequired() { return gPinDigest.has_value(); }

void CloseArchive() {
  gPinned.reset();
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

TData EntryAt(int index) {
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
  if (gPinned) {
    run.digests = PinnedEntryDigests(index, run.entry);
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
  if (!readAhead || !gPinned) return;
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
