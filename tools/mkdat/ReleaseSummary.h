// The distribution's summary for machines (make-distribution --json): each file with its size
// and SHA-256, the product's name and version, signed or not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdat {

struct SummedFile {
  std::string name;  // native text
  std::string sha256;
  int64_t size = 0;
};

// The lines of a checksum list as sha256sum writes it ("HEX  NAME", a name holding a
// backslash or a line break escaped and its line marked by a leading "\"). Throws
// rtl::Exception naming the line that is not of that form.
std::vector<SummedFile> ParseSha256Sums(const std::string& text);

struct Summary {
  std::string distribution;  // the distribution's folder
  std::string name;
  std::string version;
  bool signedFile = false;
  bool timeStamped = false;
  std::vector<SummedFile> files;
};

// The summary as JSON, one field a line, the files in the order given.
std::string SummaryJson(const Summary& summary);

// text as a JSON string: quotes and backslashes escaped, control characters (C0, DEL and the
// C1 range of UTF-8) as \u00XX, other bytes as they are.
std::string JsonString(const std::string& text);

}  // namespace mkdat
