/*
 * Derives from the directory alone where the digest table must lie, holds the header's offset
 * against that, then hashes the entries' bytes block by block and compares them with the stored
 * digests. Locate has to run before Compare, which needs the block indexes it leaves in first_ and
 * blocks_. The computed table is filled even when no stored one could be read. All results go into
 * one TableCheck, which keeps its defaults when the directory was not read.
 */
#include "tools/mkdat/TableCheck.h"

#include <algorithm>
#include <cstring>

#include "archive/codec/DatFormat.h"
#include "archive/codec/DigestTable.h"
#include "archive/codec/PayloadDigest.h"

namespace mkdat {

namespace {

constexpr int64_t kTableOffsetAt = dat::kSignatureSize;  // the header's bytes 3..6

// Good for a single Run, since first_ only grows. The stream, the report and the check are
// borrowed from the caller.
class Checker {
 public:
  Checker(rtl::TStream& file, const ArchiveReport& report, TableCheck& check)
      : file_(file), report_(report), check_(check), dirStart_(report.dirOffset) {}

  void Run() {
    uint8_t header[dat::kHeaderSize];
    file_.SetPosition(0);
    file_.ReadBuffer(header, dat::kHeaderSize);
    // These header bytes hold either the writer tag or the table's offset, so the tag means that
    // there is no table.
    if (std::memcmp(header + kTableOffsetAt, dat::kWriterTag, dat::kReservedSize) == 0) {
      // Without entries there is nothing that a table would cover, so its absence is not worth a
      // warning.
      if (!report_.entries.empty())
        Add(Severity::Warning, -1, kTableOffsetAt,
            "the archive has no digest table: its entries' bytes cannot be checked and it "
            "cannot be pinned (pack it again)");
      return;
    }
    check_.present = true;
    if (!Locate(dat::StoredTableOffset(header))) return;
    Compare();
  }

 private:
  // Finds the table the directory describes; false when there is no room for one.
  bool Locate(int64_t offset) {
    // Running sum of blocks: entries of 3, 1 and 2 blocks start at blocks 0, 3 and 4, and blocks_
    // becomes 6.
    int64_t blocks = 0;
    for (const ArchiveEntry& e : report_.entries) {
      first_.push_back(blocks);
      // A negative size from a malformed directory counts as 0, so the sum cannot run backwards.
      blocks += dat::DigestBlocks(std::max<int64_t>(e.size, 0));
    }
    blocks_ = blocks;
    const int64_t need =
        dat::kDigestTableHeadSize + blocks * static_cast<int64_t>(dat::kDigestSize);
    // Refused before anything is read or allocated for it: the table lies in the data area.
    if (need > dirStart_ - dat::kHeaderSize) {
      check_.fault = TableFault::TooLarge;
      Add(Severity::Error, -1, kTableOffsetAt,
          "the directory's entries need a digest table of " + std::to_string(need) +
              " bytes, more than the " + std::to_string(dirStart_ - dat::kHeaderSize) +
              " bytes before the directory can hold");
      return false;
    }
    // The table ends where the directory starts, so its length fixes its place: a directory at
    // 10000 that needs 100 bytes puts it at 9900.
    const int64_t expected = dirStart_ - need;
    if (offset != expected) {
      // The magic shows which side is wrong. Found at the expected place, it means that the
      // header's offset is off; found only where the header points, that the table's size does not
      // suit the directory. Found at neither, the offset is reported.
      if (MagicAt(expected)) {
        check_.fault = TableFault::Offset;
        Add(Severity::Error, -1, kTableOffsetAt,
            "the header's digest table offset is " + std::to_string(offset) +
                ", but the table of the directory's " + std::to_string(blocks) +
                " blocks starts at byte " + std::to_string(expected));
      } else if (MagicAt(offset)) {
        check_.fault = TableFault::Size;
        Add(Severity::Error, -1, offset,
            "the digest table here has room for " + std::to_string(dirStart_ - offset) +
                " bytes up to the directory; the directory's entries need " + std::to_string(need) +
                " (" + std::to_string(blocks) + " block digests)");
      } else {
        check_.fault = TableFault::Offset;
        Add(Severity::Error, -1, kTableOffsetAt,
            "the header's digest table offset " + std::to_string(offset) +
                " leads to no digest table, and none ends where the directory starts (byte " +
                std::to_string(dirStart_) + ")");
      }
      return true;  // the entries' digests are still worked out, for a pin's check
    }
    check_.stored.resize(static_cast<size_t>(need));
    file_.SetPosition(offset);
    file_.ReadBuffer(check_.stored.data(), need);
    check_.readable = true;
    if (!std::equal(dat::kDigestTableMagic, dat::kDigestTableMagic + dat::kDigestTableHeadSize,
                    check_.stored.begin(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; })) {
      // Only the magic is wrong here: readable stays true, and the digests after it are still
      // compared.
      check_.fault = TableFault::Magic;
      Add(Severity::Error, -1, offset, "the digest table does not begin with \"B3T1\"");
    }
    tableAt_ = offset;
    return true;
  }

  bool MagicAt(int64_t at) {
    // The offset comes from the header and may be any number, so it is held between the header and
    // the directory before the stream is moved there.
    if (at < dat::kHeaderSize || at + dat::kDigestTableHeadSize > dirStart_) return false;
    char magic[dat::kDigestTableHeadSize];
    file_.SetPosition(at);
    file_.ReadBuffer(magic, dat::kDigestTableHeadSize);
    return std::memcmp(magic, dat::kDigestTableMagic, sizeof magic) == 0;
  }

  // Every entry's block digests worked out from its bytes, and compared with the stored ones.
  void Compare() {
    check_.computed.assign(dat::kDigestTableMagic,
                           dat::kDigestTableMagic + dat::kDigestTableHeadSize);
    // New bytes are zero, and an entry that is skipped below leaves its digests that way. Look at
    // computedWhole before relying on computed.
    check_.computed.resize(static_cast<size_t>(dat::kDigestTableHeadSize +
                                               blocks_ * static_cast<int64_t>(dat::kDigestSize)));
    check_.computedWhole = true;
    for (const ArchiveEntry& e : report_.entries) {
      if (!e.runInsideFile) {
        check_.computedWhole = false;
        continue;
      }
      // first_ was filled in the order of report_.entries, so e.index must be the entry's position
      // there.
      const int64_t first = first_[static_cast<size_t>(e.index)];
      int64_t block = 0;
      int64_t firstBad = -1;
      ReadEntryBytes(file_, e, [&](const uint8_t* bytes, size_t count) {
        // Every call begins a new block, so each piece but an entry's last must be a whole number
        // of blocks long.
        for (size_t at = 0; at < count; at += static_cast<size_t>(dat::kDigestBlockSize), ++block) {
          const size_t n = std::min(count - at, static_cast<size_t>(dat::kDigestBlockSize));
          const dat::TDigest got = dat::HashBytes(bytes + at, n);
          const size_t place =
              static_cast<size_t>(dat::kDigestTableHeadSize) +
              static_cast<size_t>(first + block) * static_cast<size_t>(dat::kDigestSize);
          std::memcpy(check_.computed.data() + place, got.data(), got.size());
          // Only the first differing block is remembered for the message, but hashing goes on
          // because computed needs the remaining digests too.
          if (firstBad < 0 && check_.readable &&
              std::memcmp(got.data(), check_.stored.data() + place, got.size()) != 0)
            firstBad = block;
        }
      });
      // Also taken when no stored table was read, since firstBad then stays -1.
      if (firstBad < 0) continue;
      check_.differing.push_back(e.index);
      // Where the stored digest lies in the file: for first 3 and firstBad 2 it is digest 5,
      // counted from 0 after the head. The message names both places because a mismatch alone
      // cannot tell whether the entry or the table changed.
      const int64_t tableByte =
          tableAt_ + dat::kDigestTableHeadSize + (first + firstBad) * dat::kDigestSize;
      Add(Severity::Error, e.index, e.recordOffset,
          "the bytes differ from the digest table (from byte " +
              std::to_string(e.offset + firstBad * dat::kDigestBlockSize) +
              " on; or the table's digest at byte " + std::to_string(tableByte) +
              " is what changed)");
    }
  }

  void Add(Severity severity, int entry, int64_t at, const std::string& text) {
    check_.findings.push_back(Finding{severity, entry, at, text});
  }

  rtl::TStream& file_;
  const ArchiveReport& report_;
  TableCheck& check_;
  const int64_t dirStart_;
  int64_t blocks_ = 0;
  int64_t tableAt_ = 0;
  std::vector<int64_t> first_;  // per entry, its first block's index
};

}  // namespace

TableCheck CheckDigestTable(rtl::TStream& file, const ArchiveReport& report) {
  TableCheck check;
  if (report.directoryRead) Checker(file, report, check).Run();
  return check;
}

}  // namespace mkdat
