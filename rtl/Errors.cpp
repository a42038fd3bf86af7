/*
 * Builds error messages with one argument filled in and throws them as typed exceptions. Both
 * FormatText forms go through one replacement routine, and the Throw functions that take a path or
 * an index format their text with them first.
 */
#include "rtl/Errors.h"

namespace rtl {

namespace {

std::string ReplaceFirstPlaceholder(const std::string& pattern, const char* placeholder,
                                    const std::string& arg) {
  const auto at = pattern.find(placeholder);
  if (at == std::string::npos) return pattern;
  // Both placeholders are two characters long, hence the 2. The inserted arg is not searched, so a
  // "%s" inside a path survives.
  return pattern.substr(0, at) + arg + pattern.substr(at + 2);
}

}  // namespace

std::string FormatText(const std::string& pattern, const std::string& arg) {
  return ReplaceFirstPlaceholder(pattern, "%s", arg);
}

std::string FormatText(const std::string& pattern, long long arg) {
  return ReplaceFirstPlaceholder(pattern, "%d", std::to_string(arg));
}

void ThrowReadError() { throw EReadError(kStreamReadError); }
void ThrowWriteError() { throw EWriteError(kStreamWriteError); }
void ThrowOutOfMemory() { throw EOutOfMemory(kOutOfMemory); }
void ThrowCreateError(const std::string& path) {
  throw EFCreateError(FormatText(kCannotCreateFile, path));
}
void ThrowListIndexError(long long index) {
  throw EListError(FormatText(kListIndexOutOfBounds, index));
}

}  // namespace rtl
