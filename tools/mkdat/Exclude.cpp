#include "tools/mkdat/Exclude.h"

namespace mkdat {

namespace {

// Bytes of the character at text[at]: a UTF-8 sequence in the POSIX build, where names are
// UTF-8; one byte on Windows, where they are in the ANSI code page.
size_t CharLength(const std::string& text, size_t at) {
#ifdef _WIN32
  (void)text;
  (void)at;
  return 1;
#else
  size_t n = 1;
  if (static_cast<unsigned char>(text[at]) >= 0xC0)
    while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
  return n;
#endif
}

// Matches the bracket expression starting at pattern[p] ('[') against the character c.
// Sets p past the expression; returns false in matched and leaves p when it is unclosed.
bool MatchBracket(const std::string& pattern, size_t& p, const std::string& c, bool& matched) {
  size_t i = p + 1;
  const bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negate) ++i;
  bool found = false;
  bool first = true;
  while (i < pattern.size() && (first || pattern[i] != ']')) {
    first = false;
    if (pattern[i] == '\\' && i + 1 < pattern.size()) ++i;
    const std::string lo = pattern.substr(i, CharLength(pattern, i));
    i += lo.size();
    std::string hi = lo;
    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
      ++i;
      if (pattern[i] == '\\' && i + 1 < pattern.size()) ++i;
      hi = pattern.substr(i, CharLength(pattern, i));
      i += hi.size();
    }
    // UTF-8 keeps the order of code points when compared byte by byte.
    if (lo <= c && c <= hi) found = true;
  }
  if (i >= pattern.size()) return false;  // no closing ']': the '[' is an ordinary character
  p = i + 1;
  matched = found != negate;
  return true;
}

}  // namespace

bool GlobMatches(const std::string& pattern, const std::string& text) {
  size_t p = 0, t = 0;
  size_t starP = std::string::npos, starT = 0;  // where to resume after the last '*'
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starT = t;
      continue;
    }
    if (p < pattern.size()) {
      const size_t len = CharLength(text, t);
      const std::string c = text.substr(t, len);
      bool matched = false;
      size_t next = p;
      if (pattern[p] == '?') {
        matched = true, next = p + 1;
      } else if (pattern[p] == '[' && MatchBracket(pattern, next, c, matched)) {
      } else {
        size_t at = p;
        if (pattern[at] == '\\' && at + 1 < pattern.size()) ++at;
        const size_t plen = CharLength(pattern, at);
        matched = pattern.compare(at, plen, c) == 0 && plen == len;
        next = at + plen;
      }
      if (matched) {
        p = next;
        t += len;
        continue;
      }
    }
    if (starP == std::string::npos) return false;
    p = starP;
    t = starT += CharLength(text, starT);
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool ExcludeList::Excludes(const std::string& name, const std::string& relativePath) const {
  for (const std::string& pattern : patterns_)
    if (GlobMatches(pattern, name) || GlobMatches(pattern, relativePath)) return true;
  return false;
}

}  // namespace mkdat
