/*
 * Walks an icon's directory entry by entry and returns the first reason to refuse the file,
 * reading just the header, the entries and four bytes of each image. Image contents past those
 * four bytes are not looked at.
 */
#include "tools/mkdat/IconFile.h"

#include <cstring>

namespace mkdat {

namespace {

constexpr int64_t kHeaderSize = 6;
constexpr int64_t kEntrySize = 16;
// A header and one directory entry.
constexpr int64_t kMinimumSize = kHeaderSize + kEntrySize;
constexpr unsigned char kPngStart[4] = {0x89, 'P', 'N', 'G'};
// A BITMAPINFOHEADER starts with its own size, 40.
constexpr unsigned char kBitmapStart[4] = {40, 0, 0, 0};

// Puts a little-endian number together from its last byte down: the bytes 10 01 (hex) give 1, then
// 1 * 256 + 16 = 272. At most four bytes fit the result.
uint32_t Little(const unsigned char* at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

// Reads count bytes at offset; false when the file holds fewer.
bool ReadAt(rtl::TStream& file, int64_t offset, unsigned char* buffer, int64_t count) {
  file.Seek(offset, rtl::SeekOrigin::Begin);
  return file.Read(buffer, count) == count;
}

}  // namespace

std::string WhyNotIcon(rtl::TStream& file) {
  const int64_t size = file.Size();
  if (size < kMinimumSize) return "too short for an icon";
  unsigned char header[kHeaderSize];
  if (!ReadAt(file, 0, header, kHeaderSize) || Little(header, 2) != 0 || Little(header + 2, 2) != 1)
    return "no icon header (0, 1)";
  const int64_t count = Little(header + 4, 2);
  if (count < 1) return "holds no image";
  const int64_t directoryEnd = kHeaderSize + kEntrySize * count;
  for (int64_t i = 0; i < count; ++i) {
    const std::string image = "image " + std::to_string(i + 1);
    unsigned char entry[kEntrySize];
    if (!ReadAt(file, kHeaderSize + kEntrySize * i, entry, kEntrySize))
      return "its directory is cut short";
    const int64_t length = Little(entry + 8, 4);
    const int64_t offset = Little(entry + 12, 4);
    // The sum is made in 64 bits, so two large 32-bit fields cannot wrap round and pass. With one
    // image the directory ends at 22, so an offset of 21 is refused.
    if (length <= 0 || offset + length > size || offset < directoryEnd)
      return image + " lies outside the file";
    unsigned char start[4];
    if (!ReadAt(file, offset, start, 4) ||
        (std::memcmp(start, kPngStart, 4) != 0 && std::memcmp(start, kBitmapStart, 4) != 0))
      return image + " is neither PNG nor a bitmap";
  }
  return "";
}

}  // namespace mkdat
