/*
 * Turns a version text into its normal form or a reason for refusal. NormalVersion drops one
 * leading v, has DigitParts split the rest, then checks and rewrites each part as a number.
 */
#include "tools/mkdat/ReleaseVersion.h"

#include <vector>

namespace mkdat {

namespace {

constexpr size_t kMaxDigits = 5;  // 65535 has five
constexpr unsigned kMaxPart = 65535;

// The text's dot-separated parts when each is one or more digits; empty otherwise.
std::vector<std::string> DigitParts(const std::string& text) {
  // Starts with one empty part, so empty text, "1..2" and "1.2." all leave a part empty and are
  // refused below.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '.') {
      parts.emplace_back();
    } else if (c >= '0' && c <= '9') {
      parts.back() += c;
    } else {
      return {};
    }
  }
  for (const std::string& part : parts)
    if (part.empty()) return {};
  return parts;
}

}  // namespace

VersionForm NormalVersion(const std::string& text) {
  const std::string digits =
      !text.empty() && (text[0] == 'v' || text[0] == 'V') ? text.substr(1) : text;
  const std::vector<std::string> parts = DigitParts(digits);
  if (parts.size() != 3 && parts.size() != 4)
    return {"", "give X.Y.Z (numbers), e.g. 1.2.0 or v1.2.0"};
  VersionForm form;
  for (const std::string& part : parts) {
    // The length is tested before the conversion, so stoul gets at most five digits and cannot go
    // out of range.
    if (part.size() > kMaxDigits || std::stoul(part) > kMaxPart)
      return {"", "each part is at most 65535"};
    // Going through a number drops the zeros: "v01.2.0" grows as "1", "1.2", "1.2.0".
    form.version += (form.version.empty() ? "" : ".") + std::to_string(std::stoul(part));
  }
  return form;
}

}  // namespace mkdat
