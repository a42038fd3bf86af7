// The archive codec's encoders and its stream-level parts: the directory's buffered reads
// and the chunked run copy.
#include "archive/codec/DatCodec.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "rtl/Errors.h"
#include "rtl/Streams.h"

namespace dat {

namespace {

// The directory is read in pieces of this size rather than one system call per field.
constexpr int64_t kDirectoryChunkSize = 256 * 1024;

}  // namespace

std::string EncodeHeader(int64_t dirOffset, uint32_t digestTableOffset) {
  std::string out(kSignature, kSignatureSize);
  if (digestTableOffset == 0)
    out.append(kWriterTag, kReservedSize);
  else
    AppendLE(out, digestTableOffset, kReservedSize);
  AppendLE(out, static_cast<uint64_t>(dirOffset), kDirOffsetSize);
  return out;
}

std::string EncodeRecord(const std::string& name, int64_t size, int64_t offset, uint8_t flag) {
  if (name.size() > static_cast<size_t>(kMaxNameLength)) {
    throw rtl::Exception("Entry name longer than 255 bytes: " + name);
  }
  std::string out(1, static_cast<char>(name.size()));
  out += name;
  AppendLE(out, static_cast<uint64_t>(size), 4);
  AppendLE(out, static_cast<uint64_t>(offset), 4);
  out.push_back(static_cast<char>(flag));
  return out;
}

DirectoryReader::DirectoryReader(rtl::TStream& stream, int64_t start, int64_t end)
    : stream_(stream), position_(start), fetched_(start), end_(end) {
  stream_.SetPosition(start);
}

void DirectoryReader::ReadExact(void* dest, int64_t count) {
  auto* out = static_cast<uint8_t*>(dest);
  while (count > 0) {
    if (next_ == buffer_.size()) Refill();
    const int64_t take = std::min<int64_t>(count, static_cast<int64_t>(buffer_.size() - next_));
    if (out != nullptr) {
      std::copy_n(buffer_.data() + next_, take, out);
      out += take;
    }
    next_ += static_cast<size_t>(take);
    count -= take;
    position_ += take;
  }
}

void DirectoryReader::Refill() {
  const int64_t want = std::min(kDirectoryChunkSize, end_ - fetched_);
  if (want <= 0) rtl::ThrowReadError();  // the directory ends inside a record
  buffer_.resize(static_cast<size_t>(want));
  // Fewer bytes than the size said: the file shrank while it was read.
  if (stream_.Read(buffer_.data(), want) != want) rtl::ThrowReadError();
  fetched_ += want;
  next_ = 0;
}

DirectoryWalker::DirectoryWalker(rtl::TStream& stream, int64_t start, int64_t end)
    : reader_(stream, start, end) {}

bool DirectoryWalker::Next(DirectoryRecord& record) {
  record = DirectoryRecord{};
  record.at = reader_.Position();
  reader_.ReadExact(&record.nameLength, 1);
  if (reader_.Left() < record.nameLength + kRecordFieldsSize) return false;
  reader_.ReadExact(name_, record.nameLength);
  record.name = std::string_view(name_, record.nameLength);
  uint8_t fields[kRecordFieldsSize];
  reader_.ReadExact(fields, sizeof fields);
  record.fields = DecodeRecordFields(fields);
  return true;
}

std::vector<uint8_t> AllocateBuffer(int64_t n) {
  try {
    return std::vector<uint8_t>(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    rtl::ThrowOutOfMemory();
  } catch (const std::length_error&) {
    rtl::ThrowOutOfMemory();
  }
}

namespace {

// The one chunked copy: each chunk is read into the memory that chunkMemory gives (room for
// kCopyChunkSize bytes, or the whole run when shorter), then handed to sink.
void CopyChunks(rtl::TStream& source, int64_t offset, int64_t size, bool scrambled,
                const std::function<uint8_t*()>& chunkMemory, const ChunkSink& sink,
                const RunCopyHooks& hooks) {
  for (int64_t done = 0; done < size;) {
    if (hooks.beforeChunk) hooks.beforeChunk();
    const int64_t n = std::min(size - done, kCopyChunkSize);
    uint8_t* chunk = chunkMemory();
    source.SetPosition(offset + done);
    source.ReadBuffer(chunk, n);
    if (scrambled) Scramble(chunk, static_cast<size_t>(n));
    sink(chunk, static_cast<size_t>(n));
    done += n;
    if (done < size && hooks.betweenChunks) hooks.betweenChunks();
  }
}

// One chunk buffer of the copy's own.
void CopyThroughBuffer(rtl::TStream& source, int64_t offset, int64_t size, bool scrambled,
                       const ChunkSink& sink, const RunCopyHooks& hooks) {
  std::vector<uint8_t> chunk = AllocateBuffer(std::min(size, kCopyChunkSize));
  CopyChunks(
      source, offset, size, scrambled, [&chunk] { return chunk.data(); }, sink, hooks);
}

}  // namespace

void CopyRun(rtl::TStream& source, int64_t offset, int64_t size, bool scrambled, rtl::TStream& dest,
             const RunCopyHooks& hooks) {
  const ChunkSink write = [&dest](const uint8_t* bytes, size_t count) {
    dest.WriteBuffer(bytes, static_cast<int64_t>(count));
  };
  CopyThroughBuffer(source, offset, size, scrambled, write, hooks);
}

void CopyRun(rtl::TStream& source, int64_t offset, int64_t size, bool scrambled,
             const std::function<uint8_t*()>& chunkMemory, const ChunkSink& sink,
             const RunCopyHooks& hooks) {
  CopyChunks(source, offset, size, scrambled, chunkMemory, sink, hooks);
}

void CopyRun(rtl::TStream& source, int64_t offset, int64_t size, bool scrambled,
             const ChunkSink& sink) {
  CopyThroughBuffer(source, offset, size, scrambled, sink, {});
}

}  // namespace dat
