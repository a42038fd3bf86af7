// Code page 1251: its mapping to Unicode, UTF-8 conversions, and (in the POSIX build) the
// lower-casing that Windows does for a Russian user locale.
#include <cstdint>
#include <string>

#include "rtl/TextRoutines.h"

namespace rtl {

namespace {

// Unicode code points of the bytes 0x80..0xBF (0 = not assigned); 0xC0..0xFF map to
// U+0410..U+044F in order.
constexpr uint16_t kHighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

uint32_t ToUnicode(uint8_t b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return 0x0410u + (b - 0xC0u);
  return kHighHalf[b - 0x80];
}

bool FromUnicode(uint32_t cp, uint8_t& out) {
  if (cp < 0x80) {
    out = static_cast<uint8_t>(cp);
    return true;
  }
  if (cp >= 0x0410 && cp <= 0x044F) {
    out = static_cast<uint8_t>(0xC0 + (cp - 0x0410));
    return true;
  }
  for (int i = 0; i < 64; ++i) {
    if (kHighHalf[i] != 0 && kHighHalf[i] == cp) {
      out = static_cast<uint8_t>(0x80 + i);
      return true;
    }
  }
  return false;
}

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

bool Utf8ToCp1251(const std::string& utf8, std::string& out, Utf8Stop* stop) {
  out.clear();
  const auto fail = [&](size_t at, uint32_t cp) {
    if (stop) *stop = Utf8Stop{at, cp};
    return false;
  };
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    uint32_t cp = 0;
    int extra = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1Fu;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0Fu;
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07u;
      extra = 3;
    } else {
      return fail(i, Utf8Stop::kMalformed);
    }
    if (i + static_cast<size_t>(extra) >= utf8.size() && extra > 0)  // cut short
      return fail(i, Utf8Stop::kMalformed);
    for (int k = 1; k <= extra; ++k) {
      const auto cont = static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]);
      if ((cont & 0xC0) != 0x80) return fail(i, Utf8Stop::kMalformed);
      cp = (cp << 6) | (cont & 0x3Fu);
    }
    // Overlong forms (C0 AF for "/") and UTF-16 surrogates are malformed: accepting them
    // would let a name smuggle a separator past a check made on the UTF-8 text.
    static constexpr uint32_t kSmallestOfLength[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kSmallestOfLength[extra] || (cp >= 0xD800 && cp <= 0xDFFF))
      return fail(i, Utf8Stop::kMalformed);
    uint8_t b = 0;
    if (!FromUnicode(cp, b)) return fail(i, cp);
    out += static_cast<char>(b);
    i += static_cast<size_t>(extra) + 1;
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
    const uint32_t cp = ToUnicode(static_cast<uint8_t>(c));
    AppendUtf8(cp == 0 ? 0xFFFD : cp, out);
  }
  return out;
}

#ifndef _WIN32
namespace {

uint8_t LowerCp1251(uint8_t b) {
  if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDF)) return static_cast<uint8_t>(b + 0x20);
  switch (b) {
    case 0x80: return 0x90;  // Ђ
    case 0x81: return 0x83;  // Ѓ
    case 0x8A: return 0x9A;  // Љ
    case 0x8C: return 0x9C;  // Њ
    case 0x8D: return 0x9D;  // Ќ
    case 0x8E: return 0x9E;  // Ћ
    case 0x8F: return 0x9F;  // Џ
    case 0xA1: return 0xA2;  // Ў
    case 0xA3: return 0xBC;  // Ј
    case 0xA5: return 0xB4;  // Ґ
    case 0xA8: return 0xB8;  // Ё
    case 0xAA: return 0xBA;  // Є
    case 0xAF: return 0xBF;  // Ї
    case 0xB2: return 0xB3;  // І
    case 0xBD: return 0xBE;  // Ѕ
    default: return b;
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
