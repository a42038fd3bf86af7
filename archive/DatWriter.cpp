// The archive writer: header, entries' runs, directory, and the header patched at the end.
#include "archive/DatWriter.h"

#include <algorithm>

#include "archive/DatFormat.h"
#include "rtl/Errors.h"

namespace dat {

namespace {

void AppendLE(std::string& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

[[noreturn]] void Fail(const std::string& text) { throw rtl::Exception(text); }

}  // namespace

std::string EncodeHeader(int64_t dirOffset) {
  std::string out(kSignature, kSignatureSize);
  out.append(kWriterTag, kReservedSize);
  AppendLE(out, static_cast<uint64_t>(dirOffset), kDirOffsetSize);
  return out;
}

std::string EncodeRecord(const std::string& name, int64_t size, int64_t offset, uint8_t flag) {
  if (name.size() > static_cast<size_t>(kMaxNameLength)) {
    Fail("Entry name longer than 255 bytes: " + name);
  }
  std::string out(1, static_cast<char>(name.size()));
  out += name;
  // Only the low 32 bits go into the file, so tests can write values of 2^31 and more.
  AppendLE(out, static_cast<uint64_t>(size), 4);
  AppendLE(out, static_cast<uint64_t>(offset), 4);
  out.push_back(static_cast<char>(flag));
  return out;
}

DatWriter::DatWriter(rtl::TStream& out) : out_(out) {
  if (out_.Position() != 0) Fail("The archive must be written from the start of its file");
  const std::string header = EncodeHeader(0);  // the directory offset is patched by Finish
  out_.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
}

void DatWriter::AddEntry(const std::string& name, rtl::TStream& source, int64_t size,
                         bool scrambled) {
  if (finished_) Fail("Entry added after the archive was finished: " + name);
  if (name.size() > static_cast<size_t>(kMaxNameLength)) {
    Fail("Entry name longer than 255 bytes: " + name);
  }
  if (size < 0) Fail("Entry with a negative size: " + name);
  const int64_t offset = out_.Position();
  // The directory follows the data and its offset must stay below 2 GiB, so every run
  // has to end there too; checked before a byte of the entry is written.
  if (size > kMaxOffset || offset + size > kMaxOffset) {
    Fail("Archive data would reach 2 GiB with entry: " + name);
  }

  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(size, kCopyChunkSize)));
  for (int64_t left = size; left > 0;) {
    const int64_t n = std::min<int64_t>(left, kCopyChunkSize);
    source.ReadBuffer(chunk.data(), n);
    if (scrambled) {
      std::for_each(chunk.begin(), chunk.begin() + n, [](uint8_t& b) { b ^= kScrambleKey; });
    }
    out_.WriteBuffer(chunk.data(), n);
    left -= n;
  }
  records_.push_back(DirRecord{name, size, offset, scrambled});
}

void DatWriter::AddEntry(const std::string& name, const std::string& bytes, bool scrambled) {
  rtl::TMemoryStream source;
  source.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  source.SetPosition(0);
  AddEntry(name, source, static_cast<int64_t>(bytes.size()), scrambled);
}

void DatWriter::Finish() {
  if (finished_) return;
  finished_ = true;
  // A directory must hold at least one record; the only archive without entries that
  // readers accept is the empty file.
  if (records_.empty()) {
    out_.SetSize(0);
    return;
  }
  const int64_t dirOffset = out_.Position();
  if (dirOffset > kMaxOffset) Fail("Archive directory would start at or beyond 2 GiB");

  std::string directory;
  for (const DirRecord& r : records_) {
    directory += EncodeRecord(r.name, r.size, r.offset, r.scrambled ? kScrambledFlag : 0);
    if (static_cast<int64_t>(directory.size()) >= kCopyChunkSize) {
      out_.WriteBuffer(directory.data(), static_cast<int64_t>(directory.size()));
      directory.clear();
    }
  }
  out_.WriteBuffer(directory.data(), static_cast<int64_t>(directory.size()));
  const int64_t end = out_.Position();

  const std::string header = EncodeHeader(dirOffset);
  out_.SetPosition(0);
  out_.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  out_.SetPosition(end);
}

std::string BuildArchive(const std::vector<MemoryEntry>& entries) {
  rtl::TMemoryStream out;
  DatWriter writer(out);
  for (const MemoryEntry& e : entries) writer.AddEntry(e.name, e.bytes, e.scrambled);
  writer.Finish();
  return out.ToString();
}

}  // namespace dat
