// Code page 1251 and UTF-8 as constant expressions: the one mapping and the one decoder,
// used by the run-time conversions (Cp1251.cpp) and by the texts converted at compile time
// (Cp1251Literal.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace rtl::cp1251 {

// Unicode code points of the bytes 0x80..0xBF (0 = not assigned); 0xC0..0xFF map to
// U+0410..U+044F in order.
inline constexpr uint16_t kHighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// The code point of a byte; 0 for the one unassigned byte (0x98).
constexpr uint32_t ToUnicode(uint8_t b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return 0x0410u + (b - 0xC0u);
  return kHighHalf[b - 0x80];
}

// False when code page 1251 has no byte for cp.
constexpr bool FromUnicode(uint32_t cp, uint8_t& out) {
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

inline constexpr uint32_t kMalformed = 0xFFFFFFFFu;

// Decodes the UTF-8 character at text[at] (at < size) and moves at past it; kMalformed
// (at unchanged) for bytes that are no UTF-8 form. Overlong forms (C0 AF for "/") and UTF-16
// surrogates are malformed: accepting them would let a name smuggle a separator past a check
// made on the UTF-8 text.
constexpr uint32_t DecodeUtf8(const char* text, size_t size, size_t& at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  uint32_t cp = 0;
  size_t extra = 0;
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
    return kMalformed;
  }
  if (extra > 0 && at + extra >= size) return kMalformed;  // cut short
  for (size_t k = 1; k <= extra; ++k) {
    const auto cont = static_cast<uint8_t>(text[at + k]);
    if ((cont & 0xC0) != 0x80) return kMalformed;
    cp = (cp << 6) | (cont & 0x3Fu);
  }
  constexpr uint32_t kSmallestOfLength[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kSmallestOfLength[extra] || (cp >= 0xD800 && cp <= 0xDFFF)) return kMalformed;
  at += extra + 1;
  return cp;
}

}  // namespace rtl::cp1251
