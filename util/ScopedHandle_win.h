// The owners of the kernel's handles, one template for every kind: the handle is closed once,
// however the scope ends. A failed open (nullptr or INVALID_HANDLE_VALUE, by kind) holds none.
#pragma once

#include <windows.h>

#include <utility>

template <BOOL(WINAPI* Close)(HANDLE)>
class TScopedHandle {
 public:
  TScopedHandle() = default;
  explicit TScopedHandle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  TScopedHandle(TScopedHandle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  TScopedHandle& operator=(TScopedHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  TScopedHandle(const TScopedHandle&) = delete;
  TScopedHandle& operator=(const TScopedHandle&) = delete;
  ~TScopedHandle() { Reset(); }

  HANDLE Get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void Reset() {
    if (h_) Close(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// Files, processes, threads, events: CloseHandle.
using TKernelHandle = TScopedHandle<CloseHandle>;
// A search of FindFirstFileA: FindClose.
using TFindHandle = TScopedHandle<FindClose>;
