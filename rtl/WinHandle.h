// The owners of the system's handles, one template for every kind: the handle is closed once,
// however the scope ends. A failed open (nullptr, or INVALID_HANDLE_VALUE for a kernel handle)
// holds none.
#pragma once

#include <windows.h>

#include <type_traits>
#include <utility>

namespace rtl {

// H is the handle's type, Close the system call that releases it.
template <typename H, auto Close>
class TScopedHandle {
 public:
  TScopedHandle() = default;
  explicit TScopedHandle(H h) : h_(Held(h)) {}
  TScopedHandle(TScopedHandle&& other) noexcept : h_(other.Release()) {}
  TScopedHandle& operator=(TScopedHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  TScopedHandle(const TScopedHandle&) = delete;
  TScopedHandle& operator=(const TScopedHandle&) = delete;
  ~TScopedHandle() { Reset(); }

  H Get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  // Gives the handle up to the caller (nullptr when none is held).
  H Release() { return std::exchange(h_, nullptr); }
  void Reset(H h = nullptr) {
    if (h_) Close(h_);
    h_ = Held(h);
  }

 private:
  static H Held(H h) {
    if constexpr (std::is_same_v<H, HANDLE>) {
      if (h == INVALID_HANDLE_VALUE) return nullptr;
    }
    return h;
  }

  H h_ = nullptr;
};

// Files, processes, threads, events, mappings: CloseHandle.
using TWinHandle = TScopedHandle<HANDLE, CloseHandle>;
// A search of FindFirstFileA: FindClose.
using TFindHandle = TScopedHandle<HANDLE, FindClose>;

}  // namespace rtl
