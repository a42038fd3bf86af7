// The write-behind stream: one writer thread, one of its two buffers in flight.
#include "rtl/WriteBehindStream.h"

#include <algorithm>
#include <new>

#include "rtl/Errors.h"

namespace rtl {

namespace {

// About 50 to 100 microseconds of yielding before a wait blocks.
constexpr int kYieldsBeforeBlocking = 200;

std::vector<uint8_t> Buffer(int64_t size) {
  try {
    return std::vector<uint8_t>(static_cast<size_t>(std::max<int64_t>(size, 1)));
  } catch (const std::bad_alloc&) {
    ThrowOutOfMemory();
  }
}

// The short write as the exception the caller gets.
std::exception_ptr WriteError() {
  try {
    ThrowWriteError();
  } catch (...) {
    return std::current_exception();
  }
}

}  // namespace

TWriteBehindStream::TWriteBehindStream(TStream& target, int64_t bufferSize)
    : target_(target),
      bufferSize_(std::max<int64_t>(bufferSize, 1)),
      buffers_{Buffer(bufferSize_), Buffer(bufferSize_)},
      writer_([this] { Run(); }) {}

TWriteBehindStream::~TWriteBehindStream() {
  stop_.store(true);
  Notify();
  writer_.join();
}

template <typename Ready>
void TWriteBehindStream::Await(Ready ready) {
  for (int i = 0; i < kYieldsBeforeBlocking; ++i) {
    if (ready()) return;
    std::this_thread::yield();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, ready);
}

// Taking the mutex orders the change before a waiter's check under it: no wake-up is lost.
void TWriteBehindStream::Notify() {
  { std::lock_guard<std::mutex> lock(mutex_); }
  changed_.notify_all();
}

void TWriteBehindStream::Run() {
  for (;;) {
    Await([this] { return pending_.load() > 0 || stop_.load(); });
    const int64_t count = pending_.load();
    if (count == 0) return;  // stopped with nothing in flight
    try {
      if (target_.Write(flight_, count) != count) error_ = WriteError();
    } catch (...) {
      error_ = std::current_exception();
    }
    pending_.store(0);  // publishes error_ to the caller's thread
    Notify();
  }
}

void TWriteBehindStream::Settle() {
  Await([this] { return pending_.load() == 0; });
  if (error_) std::rethrow_exception(error_);
}

void TWriteBehindStream::Hand(int64_t count) {
  flight_ = buffers_[free_].data();
  free_ = 1 - free_;
  pending_.store(count);
  Notify();
}

int64_t TWriteBehindStream::Write(const void* buffer, int64_t count) {
  Settle();
  if (count <= 0) return 0;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  if (bytes == FreeBuffer() && count <= bufferSize_) {
    Hand(count);
    return count;
  }
  // Copied piece by piece; each piece is filled while the one before it is written.
  for (int64_t done = 0; done < count;) {
    const int64_t n = std::min(count - done, bufferSize_);
    std::copy_n(bytes + done, n, FreeBuffer());
    if (done > 0) Settle();
    Hand(n);
    done += n;
  }
  return count;
}

void TWriteBehindStream::Finish() { Settle(); }

int64_t TWriteBehindStream::Read(void* buffer, int64_t count) {
  Settle();
  return target_.Read(buffer, count);
}

int64_t TWriteBehindStream::Seek(int64_t offset, SeekOrigin origin) {
  Settle();
  return target_.Seek(offset, origin);
}

int64_t TWriteBehindStream::Size() {
  Settle();
  return target_.Size();
}

void TWriteBehindStream::SetSize(int64_t size) {
  Settle();
  target_.SetSize(size);
}

}  // namespace rtl
