// Text routines on single-byte ANSI (code page 1251) texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rtl {

// Lower-casing and case-blind comparison by the user's locale for the ANSI code page:
// CharLowerBuffA on Windows, a code page 1251 table in the POSIX build
// (Latin and Cyrillic letters, Ё/ё included).
std::string AnsiLowerCase(const std::string& s);
bool AnsiSameText(const std::string& a, const std::string& b);

// Every occurrence of from in s replaced by to, scanning left to right; inserted text is
// not scanned again. An empty from leaves s unchanged.
std::string StringReplaceAll(const std::string& s, const std::string& from, const std::string& to);

// Conversions between UTF-8 and code page 1251, for the POSIX tools and the tests.
// Utf8ToCp1251 returns false when a character has no code page 1251 form (or the UTF-8 is
// malformed); out then holds nothing useful.
bool Utf8ToCp1251(const std::string& utf8, std::string& out);
// Where a failed conversion stopped: the byte offset of the character, and the character,
// or kMalformed for bytes that are no (shortest, non-surrogate) UTF-8 form.
struct Utf8Stop {
  static constexpr uint32_t kMalformed = 0xFFFFFFFFu;
  size_t at = 0;
  uint32_t codePoint = kMalformed;
};
bool Utf8ToCp1251(const std::string& utf8, std::string& out, Utf8Stop* stop);
std::string Cp1251ToUtf8(const std::string& ansi);

}  // namespace rtl
