// The write-behind stream: one writer thread, one buffer in flight.
#include "rtl/WriteBehindStream.h"

#include <algorithm>

#include "rtl/Errors.h"

namespace rtl {

TWriteBehindStream::TWriteBehindStream(TStream& target)
    : target_(target), writer_([this] { Run(); }) {}

TWriteBehindStream::~TWriteBehindStream() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void TWriteBehindStream::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ > 0 || stop_; });
    if (pending_ == 0) return;  // stopped with nothing in flight
    const int64_t count = pending_;
    lock.unlock();
    int64_t written = 0;
    try {
      written = target_.Write(buffer_.data(), count);
    } catch (...) {
      written = -1;  // an exception cannot cross the thread; it is a write that fell short
    }
    lock.lock();
    if (written != count) failed_ = true;
    pending_ = 0;
    changed_.notify_all();
  }
}

bool TWriteBehindStream::Settle() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return pending_ == 0; });
  return !failed_;
}

int64_t TWriteBehindStream::Write(const void* buffer, int64_t count) {
  if (!Settle()) return 0;
  if (count <= 0) return 0;
  // The caller may reuse its buffer as soon as this returns: the bytes are copied.
  if (buffer_.size() < static_cast<size_t>(count)) buffer_.resize(static_cast<size_t>(count));
  std::copy_n(static_cast<const uint8_t*>(buffer), count, buffer_.data());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = count;
  }
  changed_.notify_all();
  return count;
}

void TWriteBehindStream::Finish() {
  if (!Settle()) ThrowWriteError();
}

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
