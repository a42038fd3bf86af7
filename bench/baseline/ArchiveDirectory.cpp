#include "bench/baseline/ArchiveDirectory.h"

#include <stdexcept>

#include "archive/codec/DatCodec.h"
#include "rtl/Streams.h"

namespace bench {

std::vector<dat::DirRecord> ReadArchiveDirectory(const std::string& path) {
  rtl::TFileStream file(path, rtl::FileMode::OpenRead, rtl::ShareMode::DenyNone);
  const int64_t fileSize = file.Size();
  uint8_t header[dat::kHeaderSize];
  if (fileSize < dat::kHeaderSize) throw std::runtime_error("not an archive (too short)");
  file.ReadBuffer(header, sizeof header);
  if (!dat::HasSignature(header)) throw std::runtime_error("not an archive (signature)");
  // Readers use the low 32 bits of the directory offset only, taken as signed.
  const int32_t dirOffset = dat::DirectoryStart(dat::StoredDirOffset(header));
  // A stored offset of 0x80000000 comes out negative and is refused; one equal to fileSize would
  // leave no room for a record.
  if (dirOffset < 0 || dirOffset >= fileSize) {
    throw std::runtime_error("directory offset outside the archive");
  }

  std::vector<dat::DirRecord> entries;
  dat::DirectoryWalker walker(file, dirOffset, fileSize);
  dat::DirectoryRecord record;
  while (!walker.AtEnd()) {
    if (!walker.Next(record)) throw std::runtime_error("directory record cut short");
    // The name is copied into a string of its own because record is reused for the next one.
    entries.push_back(dat::DirRecord{std::string(record.name), record.fields.size,
                                     record.fields.offset, dat::IsScrambled(record.fields.flag)});
  }
  return entries;
}

}  // namespace bench
