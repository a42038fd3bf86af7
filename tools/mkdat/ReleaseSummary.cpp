/*
 * Reads a checksum list into records and writes a distribution's summary as JSON. ParseSha256Sums
 * fills in names and digests but leaves each size at 0, so the caller must set the sizes before it
 * passes the records to SummaryJson. Names pass through two unrelated escapings: sha256sum's is
 * undone on reading, and JSON's is applied on writing.
 */
#include "tools/mkdat/ReleaseSummary.h"

#include <cstdio>
#include <sstream>

#include "rtl/Errors.h"

namespace mkdat {

namespace {

constexpr size_t kHexDigits = 64;

bool IsLowerHex(const std::string& text) {
  if (text.size() != kHexDigits) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// sha256sum's escapes of a name: "\\" a backslash, "\n" a line break, "\r" a carriage return.
bool Unescape(const std::string& escaped, std::string& name) {
  // False means a backslash at the very end or before an unlisted character; the name is then half
  // filled and must not be used.
  name.clear();
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      name += escaped[i];
      continue;
    }
    if (++i == escaped.size()) return false;
    switch (escaped[i]) {
      case '\\':
        name += '\\';
        break;
      case 'n':
        name += '\n';
        break;
      case 'r':
        name += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

// Six characters and the terminating zero fit the buffer for codes up to FFFF.
std::string Unicode(unsigned code) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04x", code);
  return text;
}

}  // namespace

// A line break at the end adds no line and empty text gives an empty list, but a blank line in
// between is refused. One bad line discards the whole list.
std::vector<SummedFile> ParseSha256Sums(const std::string& text) {
  std::vector<SummedFile> files;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // The marking backslash stands before the digest, so it is cut off first. Without the mark, a
    // backslash in the name is an ordinary character and is kept.
    const bool escaped = !line.empty() && line[0] == '\\';
    const std::string body = escaped ? line.substr(1) : line;
    SummedFile file;
    file.sha256 = body.substr(0, kHexDigits);
    // IsLowerHex has to come first: it proves that there are 64 characters, without which compare
    // would throw std::out_of_range. The last test asks for at least one character of name after
    // the two spaces.
    const bool formed = IsLowerHex(file.sha256) && body.compare(kHexDigits, 2, "  ") == 0 &&
                        body.size() > kHexDigits + 2;
    bool named = formed;
    if (formed && escaped)
      named = Unescape(body.substr(kHexDigits + 2), file.name);
    else if (formed)
      file.name = body.substr(kHexDigits + 2);
    if (!named)
      throw rtl::Exception("line " + std::to_string(number) +
                           " is not \"SHA-256  NAME\" as sha256sum writes it");
    files.push_back(std::move(file));
  }
  return files;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    // Made unsigned because char may be signed, and bytes from 0x80 up would then compare as below
    // 0x20.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      out += Unicode(c);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += Unicode(static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string SummaryJson(const Summary& summary) {
  std::string json = "{\n  \"distribution\": " + JsonString(summary.distribution) + ",\n";
  json += "  \"name\": " + JsonString(summary.name) + ",\n";
  json += "  \"version\": " + JsonString(summary.version) + ",\n";
  json += std::string("  \"signed\": ") + (summary.signedFile ? "true" : "false") + ",\n";
  json += std::string("  \"time_stamped\": ") + (summary.timeStamped ? "true" : "false") + ",\n";
  json += "  \"files\": [";
  for (size_t i = 0; i < summary.files.size(); ++i) {
    const SummedFile& f = summary.files[i];
    // The digest goes in without JsonString, which is right for the lower-case hex that
    // ParseSha256Sums lets through. The separator is put before each entry, so none trails the
    // last.
    json += std::string(i == 0 ? "\n" : ",\n") + "    {\"name\": " + JsonString(f.name) +
            ", \"size\": " + std::to_string(f.size) + ", \"sha256\": \"" + f.sha256 + "\"}";
  }
  return json + "\n  ]\n}\n";
}

}  // namespace mkdat
