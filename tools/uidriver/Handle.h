// Owns a kernel handle and closes it once.
#pragma once

#include <windows.h>

#include <utility>

namespace uidriver {

// Passes a kernel handle on by moves only, each leaving the source empty. Null is the single empty
// state: INVALID_HANDLE_VALUE, which CreateFile returns on failure, becomes null on construction,
// so one bool test covers both and a repeated Reset does nothing.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Reset();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Reset(); }

  HANDLE Get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void Reset() {
    if (h_) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace uidriver
