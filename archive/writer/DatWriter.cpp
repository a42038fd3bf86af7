// The archive writer: header, entries' runs, directory, and the header patched at the end.
#include "archive/writer/DatWriter.h"

#include <algorithm>

#include "archive/codec/DatCodec.h"
#include "archive/codec/DatFormat.h"
#include "archive/codec/DigestTable.h"
#include "rtl/Errors.h"

namespace dat {

namespace {

[[noreturn]] void Fail(const std::string& text) { throw rtl::Exception(text); }

}  // namespace

DatWriter::DatWriter(rtl::TStream& out, bool withDigests) : out_(out), withDigests_(withDigests) {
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

  if (!withDigests_) {
    CopyRun(source, source.Position(), size, scrambled, out_);
  } else {
    // Each piece hashed block by block as read (the file bytes), then stored.
    std::vector<uint8_t> stored;
    CopyRun(source, source.Position(), size, false, [&](const uint8_t* bytes, size_t count) {
      for (size_t at = 0; at < count; at += static_cast<size_t>(kDigestBlockSize)) {
        const size_t n = std::min(count - at, static_cast<size_t>(kDigestBlockSize));
        blockDigests_.push_back(HashBytes(bytes + at, n));
      }
      stored.assign(bytes, bytes + count);
      if (scrambled) Scramble(stored.data(), stored.size());
      out_.WriteBuffer(stored.data(), static_cast<int64_t>(stored.size()));
    });
  }
  records_.push_back(DirRecord{name, size, offset, scrambled});
}

void DatWriter::AddEntry(const std::string& name, const std::string& bytes, bool scrambled) {
  rtl::TMemoryStream source;
  source.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  source.SetPosition(0);
  AddEntry(name, source, static_cast<int64_t>(bytes.size()), scrambled);
}

void DatWriter::Finish() { FinishArchive(withDigests_ ? &blockDigests_ : nullptr); }

void DatWriter::Finish(const std::vector<TDigest>& blockDigests) { FinishArchive(&blockDigests); }

void DatWriter::FinishArchive(const std::vector<TDigest>* blockDigests) {
  if (finished_) return;
  finished_ = true;
  // A directory must hold at least one record; the only archive without entries that
  // readers accept is the empty file.
  if (records_.empty()) {
    out_.SetSize(0);
    return;
  }
  const int64_t tableOffset = blockDigests ? out_.Position() : 0;
  if (blockDigests) {
    const std::string table = EncodeDigestTable(*blockDigests);
    out_.WriteBuffer(table.data(), static_cast<int64_t>(table.size()));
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

  const std::string header = EncodeHeader(dirOffset, static_cast<uint32_t>(tableOffset));
  out_.SetPosition(0);
  out_.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  out_.SetPosition(end);
}

std::string BuildArchive(const std::vector<MemoryEntry>& entries, bool withDigests) {
  rtl::TMemoryStream out;
  DatWriter writer(out, withDigests);
  for (const MemoryEntry& e : entries) writer.AddEntry(e.name, e.bytes, e.scrambled);
  writer.Finish();
  return out.ToString();
}

}  // namespace dat
