/*
 * Builds the bytes of the options resource from command line flags, an options file, or both. File
 * text first passes through OptionsFileAsAnsi, which refuses text with NUL bytes and converts
 * UTF-8, so the merge in BuildOptionsResource works on code page 1251 only. Flag values are
 * checked for characters that would break the line format before they are written.
 */
#include "tools/mkdat/OptionsResource.h"

#include <cstdint>
#include <vector>

#include "rtl/Cp1251Table.h"
#include "rtl/Errors.h"
#include "rtl/StringList.h"
#include "rtl/TextRoutines.h"
#include "tools/mkdat/EntryNames.h"

namespace mkdat {

namespace {

constexpr char kLineBreak[] = "\r\n";

// Well-formed UTF-8 (shortest forms, no surrogates) with at least one non-ASCII character.
// Code page 1251 text is almost never that: its letters are bytes 0xC0-0xFF in a row.
bool IsUtf8BeyondAscii(const std::string& s) {
  bool beyond = false;
  for (size_t at = 0; at < s.size();) {
    // Advances at past the character it decodes, which is why the loop has no step of its own.
    const uint32_t cp = rtl::cp1251::DecodeUtf8(s.data(), s.size(), at);
    if (cp == rtl::cp1251::kMalformed || cp > 0x10FFFF) return false;
    beyond = beyond || cp >= 0x80;
  }
  return beyond;
}

std::string KeyOf(const std::string& line) {
  // A line without "=" gets an empty key, which matches no flag, so the merge keeps it.
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

void CheckValue(const char* flag, const std::string& value) {
  // The explicit length 3 puts the NUL into the set; without it the string would end before it. A
  // NUL in a value would cut off every line after it.
  if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    throw rtl::Exception(std::string(flag) + ": the value may not hold a line break");
}

}  // namespace

std::string OptionsFileAsAnsi(const std::string& bytes) {
  // The installer's text ends at its first NUL byte, so UTF-16 text (every other byte NUL
  // for Latin letters) would lose all but its first character.
  constexpr char kResave[] = ": save it as UTF-8 or code page 1251";
  if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)
    throw rtl::Exception(std::string(kOptionsName) + ": UTF-16 text (byte-order mark " +
                         (bytes[0] == '\xFF' ? "FF FE" : "FE FF") +
                         "); the installer reads code page 1251 text and stops at its first NUL "
                         "byte" +
                         kResave);
  if (const size_t nul = bytes.find('\0'); nul != std::string::npos)
    throw rtl::Exception(std::string(kOptionsName) + ": NUL byte at position " +
                         std::to_string(nul) +
                         " (UTF-16 text?); the installer reads the text only up to it" + kResave);
  const std::string bom = "\xEF\xBB\xBF";
  const bool hasBom = bytes.compare(0, bom.size(), bom) == 0;
  const std::string text = hasBom ? bytes.substr(bom.size()) : bytes;
  // Plain ASCII and text that is not valid UTF-8 leave here unchanged. A byte-order mark forces
  // the conversion, so malformed text after it is an error and is not taken for code page 1251.
  if (!hasBom && !IsUtf8BeyondAscii(text)) return bytes;
  std::string ansi;
  if (!rtl::Utf8ToCp1251(text, ansi))
    throw rtl::Exception(std::string(kOptionsName) + ": UTF-8 text whose " + WhyNotCp1251(text));
  return ansi;
}

std::optional<std::string> BuildOptionsResource(const OptionFlags& flags,
                                                const std::optional<std::string>& fileBytes) {
  if (!flags.Any()) {
    if (!fileBytes) return std::nullopt;
    return OptionsFileAsAnsi(*fileBytes);
  }
  std::vector<std::pair<std::string, std::string>> given;
  if (flags.name) {
    CheckValue("--name", *flags.name);
    given.emplace_back("name", *flags.name);
  }
  if (flags.dirInstall) {
    CheckValue("--dir-install", *flags.dirInstall);
    given.emplace_back("dir_install", *flags.dirInstall);
  }
  std::string out;
  for (const auto& [key, value] : given) out += key + "=" + value + kLineBreak;
  if (fileBytes) {
    rtl::TStringList lines;
    lines.SetText(OptionsFileAsAnsi(*fileBytes));
    for (const std::string& line : lines.Items()) {
      bool replaced = false;
      for (const auto& entry : given)
        replaced = replaced || rtl::AnsiSameText(KeyOf(line), entry.first);
      if (!replaced) out += line + kLineBreak;
    }
  }
  return out;
}

}  // namespace mkdat
