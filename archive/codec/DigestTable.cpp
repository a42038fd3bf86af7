/*
 * Writes the digest table and reads it back, accepting it only when its place, its length and its
 * magic all agree with the header and the entry sizes. The members are filled last, so a refusal
 * leaves the table empty.
 */
#include "archive/codec/DigestTable.h"

#include <algorithm>

#include "archive/codec/DatCodec.h"
#include "rtl/Streams.h"

namespace dat {

uint32_t StoredTableOffset(const uint8_t* header) { return LoadU32(header + kSignatureSize); }

std::string EncodeDigestTable(const std::vector<TDigest>& blocks) {
  std::string out(kDigestTableMagic, sizeof(kDigestTableMagic));
  for (const TDigest& d : blocks) out.append(reinterpret_cast<const char*>(d.data()), d.size());
  return out;
}

bool TDigestTable::Read(rtl::TStream& stream, const uint8_t* header, int64_t dirStart,
                        const std::vector<int64_t>& entrySizes) {
  bytes_.clear();
  first_.clear();
  const int64_t offset = StoredTableOffset(header);
  // The writer tag "DAT1" loads as 0x31544144, about 828 million, so an ordinary archive without a
  // table stops here.
  if (offset < kHeaderSize || offset + kDigestTableHeadSize > dirStart) return false;
  int64_t blocks = 0;
  std::vector<int64_t> first;
  first.reserve(entrySizes.size());
  for (int64_t size : entrySizes) {
    first.push_back(blocks);
    blocks += DigestBlocks(std::max<int64_t>(size, 0));
  }
  // Checked before the buffer is allocated. Sizes 0, 200000 and 131072 give 0, 2 and 1 blocks,
  // first indexes 0, 0 and 2, and a table of 4 + 3 * 32 = 100 bytes.
  if (dirStart - offset != kDigestTableHeadSize + blocks * static_cast<int64_t>(kDigestSize))
    return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(dirStart - offset));
  stream.SetPosition(offset);
  if (stream.Read(bytes.data(), static_cast<int64_t>(bytes.size())) !=
      static_cast<int64_t>(bytes.size()))
    return false;
  if (!std::equal(kDigestTableMagic, kDigestTableMagic + kDigestTableHeadSize, bytes.begin(),
                  [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
    return false;
  bytes_ = std::move(bytes);
  first_ = std::move(first);
  return true;
}

}  // namespace dat
