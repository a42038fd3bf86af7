#include "bench/baseline/ArchiveDirectory.h"

#include <stdexcept>

#include "archive/DatCodec.h"

namespace bench {
namespace {

void ReadAt(HANDLE file, int64_t offset, void* buffer, DWORD count) {
  LARGE_INTEGER position;
  position.QuadPart = offset;
  DWORD done = 0;
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN) ||
      !ReadFile(file, buffer, count, &done, nullptr) || done != count) {
    throw std::runtime_error("cannot read the archive");
  }
}

}  // namespace

std::vector<dat::DirRecord> ReadArchiveDirectory(HANDLE file) {
  LARGE_INTEGER fileSize;
  if (!GetFileSizeEx(file, &fileSize)) throw std::runtime_error("cannot size the archive");
  uint8_t header[dat::kHeaderSize];
  ReadAt(file, 0, header, sizeof header);
  if (!dat::HasSignature(header)) {
    throw std::runtime_error("not an archive (signature)");
  }
  // Readers use the low 32 bits of the directory offset only, taken as signed.
  const int32_t dirOffset = dat::DirectoryStart(dat::StoredDirOffset(header));
  if (dirOffset < 0 || dirOffset >= fileSize.QuadPart) {
    throw std::runtime_error("directory offset outside the archive");
  }
  std::vector<uint8_t> directory(static_cast<size_t>(fileSize.QuadPart - dirOffset));
  ReadAt(file, dirOffset, directory.data(), static_cast<DWORD>(directory.size()));

  std::vector<dat::DirRecord> entries;
  size_t at = 0;
  while (at < directory.size()) {
    const size_t nameLength = directory[at];
    if (directory.size() - at < static_cast<size_t>(dat::kRecordFixedSize) + nameLength) {
      throw std::runtime_error("directory record cut short");
    }
    const uint8_t* record = directory.data() + at + 1;
    dat::DirRecord entry;
    entry.name.assign(reinterpret_cast<const char*>(record), nameLength);
    const dat::RecordFields fields = dat::DecodeRecordFields(record + nameLength);
    entry.size = fields.size;
    entry.offset = fields.offset;
    entry.scrambled = dat::IsScrambled(fields.flag);
    entries.push_back(std::move(entry));
    at += dat::kRecordFixedSize + nameLength;
  }
  return entries;
}

}  // namespace bench
