// The archive reader: one process-wide open archive, its directory in memory, lookup by
// name and extraction of an entry's bytes, descrambled.
#include "archive/DatPack.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "archive/ArchiveTexts.h"
#include "archive/DatFormat.h"
#include "rtl/Errors.h"
#include "rtl/FileRoutines.h"
#include "rtl/Messages.h"
#include "rtl/TextRoutines.h"
#include "util/uUtils.h"

TDatPack DatPack;

namespace {

// Changes whenever the open archive is released, so that a copy running across callbacks
// notices when a callback closed or replaced the archive under it.
unsigned long gArchiveGeneration = 0;

// The directory is read in pieces of this size rather than one system call per field.
constexpr int64_t kDirectoryChunkSize = 64 * 1024;

int32_t LoadInt32(const uint8_t* p) {
  const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(v);
}

int64_t LoadInt64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return static_cast<int64_t>(v);
}

// Reads the directory records front to back through a buffer. A record that the file
// ends inside fails with the stream's read error, as exact reads of each field would.
class DirectoryReader {
 public:
  DirectoryReader(rtl::TStream& stream, int64_t start, int64_t fileSize)
      : stream_(stream), position_(start), fileSize_(fileSize) {
    stream_.SetPosition(start);
  }

  void ReadExact(void* dest, int64_t count) {
    auto* out = static_cast<uint8_t*>(dest);
    while (count > 0) {
      if (next_ == buffer_.size()) Refill();
      const int64_t take = std::min<int64_t>(count, static_cast<int64_t>(buffer_.size() - next_));
      std::copy_n(buffer_.data() + next_, take, out);
      next_ += static_cast<size_t>(take);
      out += take;
      count -= take;
      position_ += take;
    }
  }

  // The directory ends where the file ends, right after a complete record.
  bool AtEnd() const { return position_ > fileSize_ - 1; }

 private:
  void Refill() {
    buffer_.resize(static_cast<size_t>(kDirectoryChunkSize));
    const int64_t got = stream_.Read(buffer_.data(), kDirectoryChunkSize);
    buffer_.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
    next_ = 0;
    if (buffer_.empty()) rtl::ThrowReadError();
  }

  rtl::TStream& stream_;
  int64_t position_;
  int64_t fileSize_;
  std::vector<uint8_t> buffer_;
  size_t next_ = 0;
};

// Reads one record; true when it ended the directory.
bool ReadEntry(DirectoryReader& reader, TData& entry) {
  reader.ReadExact(&entry.NameLen, 1);
  entry.Name.assign(entry.NameLen, '\0');
  if (entry.NameLen > 0) reader.ReadExact(&entry.Name[0], entry.NameLen);
  uint8_t fields[4 + 4 + 1];
  reader.ReadExact(fields, sizeof fields);
  entry.Size = LoadInt32(fields);
  entry.Offset = LoadInt32(fields + 4);
  entry.Scrambled = fields[8];
  return reader.AtEnd();
}

void ReadDirectory() {
  rtl::TStream& stream = *DatPack.Stream;
  const int64_t fileSize = stream.Size();
  if (fileSize == 0) return;  // an empty file is an archive without entries, unexamined

  // Plain reads: a file shorter than the header leaves the missing bytes zero.
  uint8_t header[dat::kHeaderSize] = {};
  stream.SetPosition(0);
  stream.Read(header, dat::kSignatureSize);
  stream.Read(header + dat::kSignatureSize, dat::kReservedSize);
  stream.Read(header + dat::kSignatureSize + dat::kReservedSize, dat::kDirOffsetSize);
  DatPack.DirOffset = LoadInt64(header + dat::kSignatureSize + dat::kReservedSize);

  if (!std::equal(header, header + dat::kSignatureSize, dat::kSignature)) {
    rtl::ShowMessage(dat::kBadSignature);
    throw rtl::Exception(dat::kBadSignature);
  }

  DatPack.Count = 0;
  // Only the low 32 bits position the directory, taken as signed. A negative value would
  // wrap to some other place; it is a broken archive, not a place to read from.
  const int32_t start = static_cast<int32_t>(static_cast<uint32_t>(DatPack.DirOffset & 0xFFFFFFFF));
  if (start < 0) rtl::ThrowReadError();

  DirectoryReader reader(stream, start, fileSize);
  bool atEnd = false;
  do {
    TData entry;
    atEnd = ReadEntry(reader, entry);
    DatPack.Entries->push_back(std::move(entry));
    ++DatPack.Count;
  } while (!atEnd);
}

// A buffer of n zero bytes; a size the memory cannot hold is the platform's out-of-memory error.
std::vector<uint8_t> AllocateBuffer(int64_t n) {
  try {
    return std::vector<uint8_t>(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    rtl::ThrowOutOfMemory();
  } catch (const std::length_error&) {
    rtl::ThrowOutOfMemory();
  }
}

// Where the directory starts: the low 32 bits of its offset, taken as signed, as ReadDirectory
// positions it.
int64_t DirectoryStart() {
  return static_cast<int32_t>(static_cast<uint32_t>(DatPack.DirOffset & 0xFFFFFFFF));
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

// Reads n bytes of source into dest (a fresh memory stream) through a buffer of n bytes. The
// read is exact: fewer bytes (the file shrank since it was opened) is the stream's read
// error, never bytes made up in their place.
void CopyBlock(rtl::TStream& source, int64_t n, rtl::TMemoryStream& dest) {
  if (n == 0) return;
  std::vector<uint8_t> buffer = AllocateBuffer(n);
  source.ReadBuffer(buffer.data(), n);
  dest.SetSize(n);
  dest.WriteBuffer(buffer.data(), n);
}

void DescrambleBytes(uint8_t* bytes, int64_t n) {
  std::for_each(bytes, bytes + n, [](uint8_t& b) { b ^= dat::kScrambleKey; });
}

void Descramble(rtl::TMemoryStream& scratch, rtl::TMemoryStream& dest) {
  scratch.SetPosition(0);
  dest.SetPosition(0);
  dest.SetSize(scratch.Size());
  std::copy_n(scratch.Memory(), scratch.Size(), dest.Memory());
  DescrambleBytes(dest.Memory(), dest.Size());
}

}  // namespace

bool OpenArchive(const std::string& path) {
  DatPack.BaseDir = GetExeDir();
  if (!rtl::FileExists(path)) return false;

  // Every failure while opening and reading closes the archive and reaches the caller as
  // one error, the archive's initialisation error: a caller that ignores the result must
  // not go on as if an empty archive had been read.
  try {
    CloseArchive();
    DatPack.FileName = path;
    const std::string folder = rtl::ExtractFilePath(path);
    if (!folder.empty()) DatPack.BaseDir = folder;
    DatPack.Entries = std::make_unique<std::vector<TData>>();
    DatPack.Stream =
        std::make_unique<rtl::TFileStream>(path, rtl::FileMode::OpenRead, rtl::ShareMode::DenyNone);
    ReadDirectory();
  } catch (...) {
    CloseArchive();
    throw rtl::Exception(dat::kArchiveInitError);
  }
  return true;
}

void CloseArchive() {
  DatPack.Entries.reset();
  DatPack.Stream.reset();
  DatPack.Count = 0;
  DatPack.FileName.clear();
  ++gArchiveGeneration;
}

int FindEntry(const std::string& name) {
  if (!DatPack.Entries) return -1;
  const std::string key = rtl::AnsiLowerCase(name);
  const std::vector<TData>& entries = *DatPack.Entries;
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
  const TData& entry = EntryAt(index);
  CheckRun(entry);
  rtl::TStream& stream = *DatPack.Stream;
  stream.SetPosition(entry.Offset);
  if (entry.Scrambled == dat::kScrambledFlag) {
    rtl::TMemoryStream scratch;
    CopyBlock(stream, entry.Size, scratch);
    Descramble(scratch, dest);
  } else {
    CopyBlock(stream, entry.Size, dest);
  }
  dest.SetPosition(0);
}

void CheckEntryRun(int index) { CheckRun(EntryAt(index)); }

void CopyEntryTo(rtl::TStream& dest, int index, const ChunkCallback& betweenChunks) {
  if (index < 0) return;
  // A copy of the record: a callback may release the directory.
  const TData entry = EntryAt(index);
  CheckRun(entry);
  const unsigned long generation = gArchiveGeneration;

  std::vector<uint8_t> chunk = AllocateBuffer(std::min<int64_t>(entry.Size, dat::kCopyChunkSize));
  int64_t done = 0;
  while (done < entry.Size) {
    if (generation != gArchiveGeneration || !DatPack.Stream) rtl::ThrowReadError();
    const int64_t n = std::min<int64_t>(entry.Size - done, dat::kCopyChunkSize);
    // Positioned for every chunk: the callback may have used the stream meanwhile.
    DatPack.Stream->SetPosition(entry.Offset + done);
    DatPack.Stream->ReadBuffer(chunk.data(), n);  // exact, as in CopyBlock
    if (entry.Scrambled == dat::kScrambledFlag) DescrambleBytes(chunk.data(), n);
    dest.WriteBuffer(chunk.data(), n);
    done += n;
    if (done < entry.Size && betweenChunks) betweenChunks();
  }
}
