#include "tools/mkdat/PayloadDigests.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "archive/codec/DatCodec.h"
#include "archive/codec/DigestTable.h"

namespace mkdat {

namespace {

bool ReadHeader(rtl::TStream& file, uint8_t (&header)[dat::kHeaderSize]) {
  file.SetPosition(0);
  return file.Read(header, dat::kHeaderSize) == dat::kHeaderSize;
}

// The table of an archive whose directory was read whole, or false.
bool ReadTable(rtl::TStream& file, const ArchiveReport& report, dat::TDigestTable& table) {
  uint8_t header[dat::kHeaderSize];
  if (!report.directoryRead || !ReadHeader(file, header)) return false;
  std::vector<int64_t> sizes;
  for (const ArchiveEntry& e : report.entries) sizes.push_back(e.size);
  return table.Read(file, header, report.dirOffset, sizes);
}

}  // namespace

std::optional<dat::TDigest> PinDigest(rtl::TStream& file, const ArchiveReport& report) {
  dat::TDigestTable table;
  uint8_t header[dat::kHeaderSize];
  if (!ReadTable(file, report, table) || !ReadHeader(file, header)) return std::nullopt;
  dat::TDigestHasher hasher;
  hasher.Update(header, sizeof header);
  std::vector<uint8_t> chunk(static_cast<size_t>(dat::kCopyChunkSize));
  file.SetPosition(report.dirOffset);
  for (int64_t left = report.fileSize - report.dirOffset; left > 0;) {
    const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(chunk.size()));
    file.ReadBuffer(chunk.data(), n);
    hasher.Update(chunk.data(), static_cast<size_t>(n));
    left -= n;
  }
  hasher.Update(table.Bytes().data(), table.Bytes().size());
  return hasher.Final();
}

}  // namespace mkdat
