// The digest table: every entry's block digests (PayloadDigest.h), kept in the archive's data
// area where readers never look, so an archive that has one reads and installs exactly as
// one without it.
//
//   header bytes 3..6   u32 offset of the table (instead of the writer tag "DAT1")
//   table               "B3T1", then 32-byte block digests: the blocks of entry 0 in order,
//                       then those of entry 1, ... (an empty entry has none); the table ends
//                       exactly where the directory starts
//
// A Setup.exe pins one digest of the header, the directory and the table (PayloadPin.h), so
// the table itself never has to travel in Setup.exe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/codec/DatFormat.h"
#include "archive/codec/PayloadDigest.h"

namespace rtl {
class TStream;
}

namespace dat {

inline constexpr char kDigestTableMagic[4] = {'B', '3', 'T', '1'};
inline constexpr int64_t kDigestTableHeadSize = sizeof(kDigestTableMagic);

// The table offset the header's four uninterpreted bytes hold.
uint32_t StoredTableOffset(const uint8_t* header);

// The table's bytes for the given block digests, in order.
std::string EncodeDigestTable(const std::vector<TDigest>& blocks);

// A table read back, with where each entry's digests start in it.
class TDigestTable {
 public:
  // Reads the table that header names, ending at dirStart, and checks that it holds exactly
  // the blocks of entries of these sizes. False, with the table empty, when there is no such
  // table.
  bool Read(rtl::TStream& stream, const uint8_t* header, int64_t dirStart,
            const std::vector<int64_t>& entrySizes);

  bool Empty() const { return bytes_.empty(); }
  // The table exactly as stored, its magic included: what the pin's digest covers.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // The digest of block b of entry e.
  const uint8_t* Block(size_t entry, int64_t block) const {
    return bytes_.data() + kDigestTableHeadSize + (first_[entry] + block) * kDigestSize;
  }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<int64_t> first_;  // per entry, its first block's index
};

}  // namespace dat
