/*
 * Computes the pin in one pass over the end of the archive: the bytes from the directory offset to
 * the end of the file are hashed piece by piece, the digest table's pieces are appended, and the
 * header is combined with them all. The inspection report supplies the offsets and entry sizes,
 * and without a readable directory or table there is no pin.
 */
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
  // The sizes keep the order of the directory.
  for (const ArchiveEntry& e : report.entries) sizes.push_back(e.size);
  return table.Read(file, header, report.dirOffset, sizes);
}

}  // namespace

std::optional<dat::TDigest> PinDigest(rtl::TStream& file, const ArchiveReport& report) {
  dat::TDigestTable table;
  uint8_t header[dat::kHeaderSize];
  if (!ReadTable(file, report, table) || !ReadHeader(file, header)) return std::nullopt;
  std::vector<dat::TDigest> pieces;
  std::vector<uint8_t> piece(static_cast<size_t>(dat::kPinPieceSize));
  file.SetPosition(report.dirOffset);
  // The last piece may be shorter: a span of two and a half pieces gives three digests.
  for (int64_t left = report.fileSize - report.dirOffset; left > 0;) {
    const int64_t n = std::min<int64_t>(left, dat::kPinPieceSize);
    file.ReadBuffer(piece.data(), n);
    pieces.push_back(dat::HashBytes(piece.data(), static_cast<size_t>(n)));
    left -= n;
  }
  dat::AppendPinPieces(table.Bytes().data(), table.Bytes().size(), pieces);
  return dat::CombinePinDigest(header, pieces);
}

}  // namespace mkdat
