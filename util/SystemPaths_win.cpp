#include "util/SystemPaths_win.h"

#include <memory>
#include <vector>

namespace uUtils {

std::string GetProgramFileName() {
  // The module name has no fixed limit; grow the buffer until it fits (long-path names go up
  // to 32767 characters).
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::vector<char> buffer(size);
    const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), size);
    if (length == 0) return std::string();
    if (length < size) return std::string(buffer.data(), length);
  }
  return std::string();
}

std::string FullPathOf(const std::string& path) {
  std::vector<char> buffer(MAX_PATH);
  // Too small a buffer is answered with the size needed; the current folder may change
  // between the calls, so a few rounds, not one.
  for (int round = 0; round < 4; ++round) {
    const DWORD length =
        GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return std::string();
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(length + 1);
  }
  return std::string();
}

std::string SystemErrorText(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  const std::unique_ptr<char, decltype(&LocalFree)> owned(text, &LocalFree);
  std::string message = length > 0 && text ? std::string(text, length) : std::string();
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "Windows error " + std::to_string(code) : message;
}

}  // namespace uUtils
