// Builds conforming archives: our own tool for the packer and the tests.
// The installer never links it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/codec/DatCodec.h"  // EncodeRecord and EncodeHeader, for hand-made archives
#include "archive/codec/PayloadDigest.h"
#include "rtl/Streams.h"

namespace dat {

struct DirRecord {
  std::string name;
  int64_t size = 0;
  int64_t offset = 0;
  bool scrambled = false;
};

// Writes the header at out's current position (which must be 0), then entries, then the
// directory at Finish(). Violations of the format (a name over 255 bytes, a run or the
// directory reaching 2 GiB) throw rtl::Exception with a message naming the entry.
// With digests, every entry's block digests go into a digest table after the last entry's run
// (archive/codec/DigestTable.h), which the header's four free bytes point to.
class DatWriter {
 public:
  explicit DatWriter(rtl::TStream& out, bool withDigests = false);
  // Copies size bytes from source's current position, scrambling them when asked.
  void AddEntry(const std::string& name, rtl::TStream& source, int64_t size, bool scrambled);
  void AddEntry(const std::string& name, const std::string& bytes, bool scrambled);
  void Finish();
  // Finishes with a digest table of blockDigests, every entry's block digests in order, hashed
  // beside the writer (a writer made without digests of its own): the same bytes as when the
  // writer hashes them.
  void Finish(const std::vector<TDigest>& blockDigests);
  const std::vector<DirRecord>& Records() const { return records_; }

 private:
  // The table (none when null), the directory and the header.
  void FinishArchive(const std::vector<TDigest>* blockDigests);

  rtl::TStream& out_;
  std::vector<DirRecord> records_;
  const bool withDigests_;
  std::vector<TDigest> blockDigests_;
  bool finished_ = false;
};

struct MemoryEntry {
  std::string name;
  std::string bytes;
  bool scrambled = false;
};

// The bytes of a complete archive holding entries, in order.
std::string BuildArchive(const std::vector<MemoryEntry>& entries, bool withDigests = false);

}  // namespace dat
