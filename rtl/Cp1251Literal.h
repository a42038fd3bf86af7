// Texts written readably in the UTF-8 source and compiled to code page 1251 bytes, the form
// the program shows and compares: RTL_CP1251_TEXT(kName, "Установить") defines kName as a
// constant pointer to the bytes. A character code page 1251 lacks, or malformed UTF-8,
// fails the compilation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "rtl/Cp1251Table.h"

namespace rtl {

// The code page 1251 form of a UTF-8 literal of N bytes (its NUL included): never longer.
template <size_t N>
struct Cp1251Literal {
  char bytes[N] = {};

  constexpr explicit Cp1251Literal(const char (&utf8)[N]) {
    size_t out = 0;
    for (size_t at = 0; at + 1 < N;) {
      const uint32_t cp = cp1251::DecodeUtf8(utf8, N - 1, at);
      uint8_t b = 0;
      if (cp == cp1251::kMalformed || !cp1251::FromUnicode(cp, b))
        throw std::invalid_argument("no code page 1251 form");
      bytes[out++] = static_cast<char>(b);
    }
  }
};

}  // namespace rtl

#define RTL_CP1251_TEXT(name, utf8)                                        \
  inline constexpr ::rtl::Cp1251Literal<sizeof(utf8)> name##Cp1251_{utf8}; \
  inline constexpr const char* name = name##Cp1251_.bytes
