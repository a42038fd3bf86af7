/*
 * Builds icon files byte by byte and checks the reason WhyNotIcon gives for refusing each, an
 * empty string meaning the file is accepted. Icon puts the header words, the directory and the
 * image bytes together without checking them, so a case can make them contradict each other, and
 * Why passes the result on as a memory stream.
 */
#include "tools/mkdat/IconFile.h"

#include <gtest/gtest.h>

#include "rtl/Streams.h"

namespace {

// Lowest byte first, as icon files store numbers: Le(22, 4) gives the bytes 22, 0, 0, 0.
std::string Le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// An icon file of the given header words and directory entries (length, offset), followed
// by the image bytes.
std::string Icon(uint16_t reserved, uint16_t type, uint16_t count,
                 const std::vector<std::pair<uint32_t, uint32_t>>& entries,
                 const std::string& images) {
  std::string bytes = Le(reserved, 2) + Le(type, 2) + Le(count, 2);
  // An entry takes 16 bytes, 8 of filler, 4 of length and 4 of offset, so after the 6 header bytes
  // images start at 22 with one entry and at 38 with two.
  for (const auto& e : entries) bytes += std::string(8, '\x10') + Le(e.first, 4) + Le(e.second, 4);
  return bytes + images;
}

std::string Why(const std::string& bytes) {
  rtl::TMemoryStream file;
  file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return mkdat::WhyNotIcon(file);
}

TEST(IconFile, FormsAndFaults) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(8, 'p');
  // Explicit lengths keep the zero bytes, at which a plain literal would end. Both images are 16
  // bytes long, so the second of two starts at 38 + 16 = 54.
  const std::string bitmap = std::string("\x28\0\0\0", 4) + std::string(12, 'b');
  // One directory entry: the image starts at 22.
  struct Case {
    const char* what;
    std::string bytes;
    const char* why;
  };
  // Each faulty case gets past the checks before the one it aims at. Three entries need 6 + 48 =
  // 54 bytes where the file has 26; 17 bytes from 22 end at 39 in a file of 38; and 0xFFFFFFF0 +
  // 16 is 0 in 32 bits, so a sum of that width would seem to fit.
  for (const Case& c : {
           Case{"one PNG image", Icon(0, 1, 1, {{16, 22}}, png), ""},
           Case{"one bitmap", Icon(0, 1, 1, {{16, 22}}, bitmap), ""},
           Case{"two images", Icon(0, 1, 2, {{16, 38}, {16, 54}}, png + bitmap), ""},
           Case{"21 bytes", Icon(0, 1, 1, {{16, 22}}, "").substr(0, 21), "too short for an icon"},
           Case{"a cursor (type 2)", Icon(0, 2, 1, {{16, 22}}, png), "no icon header (0, 1)"},
           Case{"reserved word set", Icon(1, 1, 1, {{16, 22}}, png), "no icon header (0, 1)"},
           Case{"text", std::string(40, 'x'), "no icon header (0, 1)"},
           Case{"no image", Icon(0, 1, 0, {{16, 22}}, png), "holds no image"},
           // The first entry's image lies past a directory the file cannot hold.
           Case{"directory cut short", Icon(0, 1, 3, {{16, 54}}, std::string(4, '\0')),
                "image 1 lies outside the file"},
           Case{"empty image", Icon(0, 1, 1, {{0, 22}}, png), "image 1 lies outside the file"},
           Case{"image past the end", Icon(0, 1, 1, {{17, 22}}, png),
                "image 1 lies outside the file"},
           Case{"image inside the directory", Icon(0, 1, 1, {{16, 21}}, "x" + png),
                "image 1 lies outside the file"},
           Case{"offset near 2^32", Icon(0, 1, 1, {{16, 0xFFFFFFF0u}}, png),
                "image 1 lies outside the file"},
           Case{"second image JPEG",
                Icon(0, 1, 2, {{16, 38}, {16, 54}}, png + "\xFF\xD8" + png.substr(2)),
                "image 2 is neither PNG nor a bitmap"},
           Case{"image shorter than its start", Icon(0, 1, 1, {{2, 22}}, "\x89P"),
                "image 1 is neither PNG nor a bitmap"},
       })
    EXPECT_EQ(Why(c.bytes), c.why) << c.what;
}

}  // namespace
