// Owns a Win32 kernel handle and closes it once.
#pragma once

#include <windows.h>

#include <utility>

namespace rtl {

class TWinHandle {
 public:
  TWinHandle() = default;
  explicit TWinHandle(HANDLE h) : h_(h) {}
  TWinHandle(TWinHandle&& other) noexcept : h_(other.Release()) {}
  TWinHandle& operator=(TWinHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  TWinHandle(const TWinHandle&) = delete;
  TWinHandle& operator=(const TWinHandle&) = delete;
  ~TWinHandle() { Reset(); }

  HANDLE Get() const { return h_; }
  explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE Release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
  void Reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (*this) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

}  // namespace rtl
