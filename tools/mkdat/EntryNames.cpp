/*
 * Puts the rules for stored names into words for messages. The functions that look for a problem
 * return an empty string when there is none, so the caller tests for that. Entry names come in as
 * code page 1251 bytes, native text as UTF-8, and the two must not be mixed up.
 */
#include "tools/mkdat/EntryNames.h"

#include <cstdio>

#include "archive/codec/DatFormat.h"
#include "rtl/TextRoutines.h"
#include "tools/mkdat/Platform.h"

namespace mkdat {

namespace {

// The two separators are missing here because ProblemWithPart tests them first, with a message of
// their own.
constexpr char kWindowsForbidden[] = ":*?\"<>|";

std::string Quoted(const std::string& ansi) { return "\"" + Printable(ansi) + "\""; }

std::string ShownCharacter(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  // A control character is shown as its escape without quotes, a line feed as \n; a colon comes
  // out as ':'.
  if (c < 0x20 || c == 0x7F) return EscapeControls(std::string(1, ch));
  return "'" + Printable(std::string(1, ch)) + "'";
}

// WhyNotCp1251 cuts the character out of the text by this length: U+00E9 is below 0x800, so 2
// bytes.
size_t Utf8Length(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

}  // namespace

std::string ProblemWithPart(const std::string& ansiPart) {
  // The first bad byte decides the answer. The cast matters: where char is signed, Cyrillic
  // letters from 0x80 up would be negative and pass for control characters.
  for (char ch : ansiPart) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == '/')
      return "character " + ShownCharacter(ch) + " separates folders in archive names";
    if (c < 0x20)
      return "control character " + ShownCharacter(ch) + ": Windows names cannot hold one";
    for (const char* f = kWindowsForbidden; *f; ++f)
      if (ch == *f)
        return "character " + ShownCharacter(ch) +
               ": Windows names cannot hold any of : * ? \" < > |";
  }
  return "";
}

std::string DescribeFault(const uUtils::EntryNameCheck& check) {
  switch (check.fault) {
    case uUtils::EntryNameFault::None:
      return "";
    case uUtils::EntryNameFault::Empty:
      return "empty name";
    case uUtils::EntryNameFault::Absolute:
      return "absolute name (it begins with a separator)";
    case uUtils::EntryNameFault::Colon:
      return "character ':' (a drive or a data stream)";
    case uUtils::EntryNameFault::Control:
      return "control character " + ShownCharacter(check.ch);
    case uUtils::EntryNameFault::DotDot:
      return "part \"..\" (it leads out of the install folder)";
    case uUtils::EntryNameFault::TrailingDot:
      return "part " + Quoted(check.part) + " ending in a dot";
    case uUtils::EntryNameFault::TrailingSpace:
      return "part " + Quoted(check.part) + " ending in a space";
    case uUtils::EntryNameFault::DeviceName:
      return "reserved device name " + check.device + " in part " + Quoted(check.part);
  }
  return "";
}

std::string DescribePathFault(uUtils::EntryPathFault fault, size_t pathLength) {
  switch (fault) {
    case uUtils::EntryPathFault::None:
      return "";
    case uUtils::EntryPathFault::NamesAFolder:
      return "the name ends in a separator: it names a folder, not a file";
    case uUtils::EntryPathFault::TooLong:
      return "its path would be " + std::to_string(pathLength) +
             " characters long; the installer refuses paths of " +
             std::to_string(uUtils::kTargetPathLimit) + " or more";
  }
  return "";
}

std::string ProblemWithEntryName(const std::string& ansiName) {
  // Bytes are counted in the stored form, where a Cyrillic letter takes one byte and not the two
  // of UTF-8.
  if (ansiName.size() > static_cast<size_t>(dat::kMaxNameLength))
    return "the stored name is " + std::to_string(ansiName.size()) +
           " bytes long; the archive format allows 255";
  const uUtils::EntryNameCheck check = uUtils::CheckEntryName(ansiName);
  if (check.fault != uUtils::EntryNameFault::None)
    return "the installer would not write this name: " + DescribeFault(check);
  return "";
}

std::string WhyNotCp1251(const std::string& native) {
  std::string ansi;
  rtl::Utf8Stop stop;
  // Only the success or the stopping place matters; the converted text is dropped.
  if (rtl::Utf8ToCp1251(native, ansi, &stop)) return "";
  char text[64];
  // A malformed byte has no code point to show, so its value and offset are given. At most 55
  // characters and the ending zero go into text.
  if (stop.codePoint == rtl::Utf8Stop::kMalformed) {
    std::snprintf(text, sizeof text, "byte 0x%02X at position %zu is not UTF-8",
                  static_cast<unsigned>(static_cast<unsigned char>(native[stop.at])), stop.at);
    return text;
  }
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(stop.codePoint));
  return std::string("character ") + text + " '" +
         native.substr(stop.at, Utf8Length(stop.codePoint)) + "' has no code page 1251 form";
}

std::string EscapeControls(const std::string& text) {
  std::string escaped;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\t') {
      escaped += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      // Four characters such as \x1B and the ending zero fit. Backslashes already in the text are
      // not doubled, so the result is for reading, not for converting back.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      escaped += hex;
    } else {
      escaped += ch;
    }
  }
  return escaped;
}

// Escaping comes first, on the single bytes; the escapes are plain ASCII.
std::string Printable(const std::string& ansi) { return AnsiToNative(EscapeControls(ansi)); }

}  // namespace mkdat
