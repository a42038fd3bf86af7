// The owners of the kernel's handles, one template for every kind: the handle is closed once,
// however the scope ends. A failed open (nullptr or INVALID_HANDLE_VALUE, by kind) holds none.
#pragma once

#include <windows.h>

#include <utility>

namespace rtl {

template <BOOL(WINAPI* Close)(HANDLE)>
class TScopedHandle {
 public:
  TScopedHandle() = default;
  explicit TScopedHandle(HANDLE h) : h_(Held(h)) {}
  TScopedHandle(TScopedHandle&& other) noexcept : h_(other.Release()) {}
  TScopedHandle& operator=(TScopedHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  TScopedHandle(const TScopedHandle&) = delete;
  TScopedHandle& operator=(const TScopedHandle&) = delete;
  ~TScopedHandle() { Reset(); }

  HANDLE Get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  // Gives the handle up to the caller (nullptr when none is held).
  HANDLE Release() { return std::exchange(h_, nullptr); }
  void Reset(HANDLE h = nullptr) {
    if (h_) Close(h_);
    h_ = Held(h);
  }

 private:
  static HANDLE Held(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }

  HANDLE h_ = nullptr;
};

// Files, processes, threads, events: CloseHandle.
using TWinHandle = TScopedHandle<CloseHandle>;
// A search of FindFirstFileA: FindClose.
using TFindHandle = TScopedHandle<FindClose>;

}  // namespace rtl
