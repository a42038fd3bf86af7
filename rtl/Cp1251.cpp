// Code page 1251: its mapping to Unicode, UTF-8 conversions, and (in the POSIX build) the
// lower-casing that Windows does for a Russian user locale.
#include <cstdint>
#include <string>

#include "rtl/Cp1251Table.h"
#include "rtl/TextRoutines.h"

namespace rtl {

namespace {

// Picks one, two or three bytes by the size of cp, lead byte first: U+0416 becomes D0 96. There is
// no four-byte form, so cp must lie below 0x10000, as the table's values and U+FFFD do.
void AppendUtf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// Stops at the first character that cannot be converted; out then holds the part before it. A
// given stop receives the byte offset of that character and its code point, or kMalformed. Because
// out is cleared first, it must not be the same string as utf8.
bool Utf8ToCp1251(const std::string& utf8, std::string& out, Utf8Stop* stop) {
  out.clear();
  const auto fail = [&](size_t at, uint32_t cp) {
    if (stop) *stop = Utf8Stop{at, cp};
    return false;
  };
  for (size_t at = 0; at < utf8.size();) {
    // DecodeUtf8 moves at past the character, so its start is kept for reporting a failure.
    const size_t start = at;
    const uint32_t cp = cp1251::DecodeUtf8(utf8.data(), utf8.size(), at);
    if (cp == cp1251::kMalformed) return fail(start, Utf8Stop::kMalformed);
    uint8_t b = 0;
    if (!cp1251::FromUnicode(cp, b)) return fail(start, cp);
    out += static_cast<char>(b);
  }
  return true;
}

bool Utf8ToCp1251(const std::string& utf8, std::string& out) {
  return Utf8ToCp1251(utf8, out, nullptr);
}

std::string Cp1251ToUtf8(const std::string& ansi) {
  std::string out;
  out.reserve(ansi.size() * 2);
  for (char c : ansi) {
    const uint32_t cp = cp1251::ToUnicode(static_cast<uint8_t>(c));
    // The unassigned byte 0x98 comes back as 0 and is written as U+FFFD, the bytes EF BF BD.
    AppendUtf8(cp == 0 ? 0xFFFD : cp, out);
  }
  return out;
}

#ifndef _WIN32
namespace {

// Latin letters and 0xC0..0xDF lie 0x20 below their lower case, so 0xC0 becomes 0xE0. The
// remaining capitals share no fixed distance and are listed singly; other bytes pass unchanged.
uint8_t LowerCp1251(uint8_t b) {
  if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDF)) return static_cast<uint8_t>(b + 0x20);
  switch (b) {
    case 0x80:
      return 0x90;  // Ђ
    case 0x81:
      return 0x83;  // Ѓ
    case 0x8A:
      return 0x9A;  // Љ
    case 0x8C:
      return 0x9C;  // Њ
    case 0x8D:
      return 0x9D;  // Ќ
    case 0x8E:
      return 0x9E;  // Ћ
    case 0x8F:
      return 0x9F;  // Џ
    case 0xA1:
      return 0xA2;  // Ў
    case 0xA3:
      return 0xBC;  // Ј
    case 0xA5:
      return 0xB4;  // Ґ
    case 0xA8:
      return 0xB8;  // Ё
    case 0xAA:
      return 0xBA;  // Є
    case 0xAF:
      return 0xBF;  // Ї
    case 0xB2:
      return 0xB3;  // І
    case 0xBD:
      return 0xBE;  // Ѕ
    default:
      return b;
  }
}

}  // namespace

std::string AnsiLowerCase(const std::string& s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(LowerCp1251(static_cast<uint8_t>(c)));
  return out;
}
#endif

}  // namespace rtl
