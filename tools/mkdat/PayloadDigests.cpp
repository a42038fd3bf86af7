#include "tools/mkdat/PayloadDigests.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "archive/codec/DatCodec.h"
#include "archive/codec/DigestTable.h"
#include "archive/codec/PayloadPin.h"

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

std::vector<Finding> CheckPayloadDigests(rtl::TStream& file, const ArchiveReport& report) {
  std::vector<Finding> findings;
  if (!report.directoryRead) return findings;
  dat::TDigestTable table;
  // An archive of another writer, or an older one, has none: nothing to check.
  if (!ReadTable(file, report, table)) return findings;
  for (const ArchiveEntry& e : report.entries) {
    if (!e.runInsideFile) continue;
    int64_t block = 0;
    int64_t firstBad = -1;
    ReadEntryBytes(file, e, [&](const uint8_t* bytes, size_t count) {
      for (size_t at = 0; at < count; at += static_cast<size_t>(dat::kDigestBlockSize), ++block) {
        const size_t n = std::min(count - at, static_cast<size_t>(dat::kDigestBlockSize));
        const dat::TDigest got = dat::HashBytes(bytes + at, n);
        if (firstBad < 0 &&
            std::memcmp(got.data(), table.Block(static_cast<size_t>(e.index), block),
                        dat::kDigestSize) != 0)
          firstBad = block;
      }
    });
    if (firstBad >= 0)
      findings.push_back(Finding{Severity::Error, e.index, e.recordOffset,
                                 "the bytes differ from the digest table (from byte " +
                                     std::to_string(e.offset + firstBad * dat::kDigestBlockSize) +
                                     " on)"});
  }
  return findings;
}

std::optional<dat::TDigest> PinDigest(rtl::TStream& file, const ArchiveReport& report) {
  dat::TDigestTable table;
  uint8_t header[dat::kHeaderSize];
  if (!ReadTable(file, report, table) || !ReadHeader(file, header)) return std::nullopt;
  std::vector<dat::TDigest> pieces;
  std::vector<uint8_t> piece(static_cast<size_t>(dat::kPinPieceSize));
  file.SetPosition(report.dirOffset);
  for (int64_t left = report.fileSize - report.dirOffset; left > 0;) {
    const int64_t n = std::min<int64_t>(left, dat::kPinPieceSize);
    file.ReadBuffer(piece.data(), n);
    pieces.push_back(dat::HashBytes(piece.data(), static_cast<size_t>(n)));
    left -= n;
  }
  const std::vector<uint8_t>& bytes = table.Bytes();
  for (size_t at = 0; at < bytes.size(); at += static_cast<size_t>(dat::kPinPieceSize)) {
    const size_t n = std::min(bytes.size() - at, static_cast<size_t>(dat::kPinPieceSize));
    pieces.push_back(dat::HashBytes(bytes.data() + at, n));
  }
  return dat::CombinePinDigest(header, pieces);
}

}  // namespace mkdat
