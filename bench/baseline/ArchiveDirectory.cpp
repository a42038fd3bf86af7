#include "bench/baseline/ArchiveDirectory.h"

#include <cstring>
#include <stdexcept>

#include "archive/DatFormat.h"

namespace bench {
namespace {

uint32_t LittleEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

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
  if (std::memcmp(header, dat::kSignature, dat::kSignatureSize) != 0) {
    throw std::runtime_error("not an archive (signature)");
  }
  // Readers use the low 32 bits of the directory offset only.
  const uint32_t dirOffset = LittleEndian32(header + dat::kSignatureSize + dat::kReservedSize);
  if (dirOffset > dat::kMaxOffset || dirOffset >= fileSize.QuadPart) {
    throw std::runtime_error("directory offset outside the archive");
  }
  std::vector<uint8_t> directory(static_cast<size_t>(fileSize.QuadPart - dirOffset));
  ReadAt(file, dirOffset, directory.data(), static_cast<DWORD>(directory.size()));

  std::vector<dat::DirRecord> entries;
  size_t at = 0;
  while (at < directory.size()) {
    const size_t nameLength = directory[at];
    if (directory.size() - at < dat::kRecordFixedSize + nameLength) {
      throw std::runtime_error("directory record cut short");
    }
    const uint8_t* record = directory.data() + at + 1;
    dat::DirRecord entry;
    entry.name.assign(reinterpret_cast<const char*>(record), nameLength);
    entry.size = LittleEndian32(record + nameLength);
    entry.offset = LittleEndian32(record + nameLength + 4);
    entry.scrambled = record[nameLength + 8] == dat::kScrambledFlag;
    entries.push_back(std::move(entry));
    at += dat::kRecordFixedSize + nameLength;
  }
  return entries;
}

}  // namespace bench
