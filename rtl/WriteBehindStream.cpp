// The write-behind stream: one writer thread, one buffer in flight.
#include "rtl/WriteBehindStream.h"

#include "rtl/Errors.h"

namespace rtl {

namespace {

// About 50 to 100 microseconds of yielding before a wait blocks.
constexpr int kYieldsBeforeBlocking = 200;

}  // namespace

TWriteBehindStream::TWriteBehindStream(TStream& target)
    : target_(target), writer_([this] { Run(); }) {}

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
    int64_t written = 0;
    try {
      written = target_.Write(buffer_, count);
    } catch (...) {
      written = -1;  // an exception cannot cross the thread; it is a write that fell short
    }
    if (written != count) failed_.store(true);
    pending_.store(0);
    Notify();
  }
}

bool TWriteBehindStream::Settle() {
  Await([this] { return pending_.load() == 0; });
  return !failed_.load();
}

int64_t TWriteBehindStream::Write(const void* buffer, int64_t count) {
  if (!Settle()) return 0;
  if (count <= 0) return 0;
  buffer_ = buffer;
  pending_.store(count);
  Notify();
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
