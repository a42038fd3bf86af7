// A stream that passes each write to a thread of its own and returns at once, so that what
// the caller does next (reading the following piece of an archive) overlaps the target's
// write of the last one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "rtl/Streams.h"

namespace rtl {

// The stream owns the bytes in flight: two buffers of bufferSize bytes, one being written by
// the thread while the caller fills the other. Write takes any bytes, which the caller may
// change or free as soon as it returns: they are copied into the free buffer (in pieces of
// bufferSize), except when the caller put them into FreeBuffer() itself, which then goes to
// the thread as it is, without a copy.
//
// One write in flight: a write waits for the one before it to end, and so does every other
// call (the target is the thread's alone while a write is in flight). What the writer thread
// met, a write the target took short (EWriteError, "Stream write error") or any exception the
// target threw, is rethrown on the caller's thread by the next call of any kind (Read, Write,
// Seek, Size, SetSize, Finish) and by every call after it.
class TWriteBehindStream : public TStream {
 public:
  TWriteBehindStream(TStream& target, int64_t bufferSize);
  ~TWriteBehindStream() override;  // waits for the write in flight, reports nothing

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t size) override;

  // Waits for the write in flight; rethrows what the writer met.
  void Finish();

  // The buffer that is not in flight, BufferSize() bytes: filled by the caller and passed to
  // Write (from its start, at most BufferSize() bytes), it is handed over without a copy.
  // Valid until the next Write.
  uint8_t* FreeBuffer() { return buffers_[free_].data(); }
  int64_t BufferSize() const { return bufferSize_; }

 private:
  // Returns once no write is in flight; rethrows what the writer met.
  void Settle();
  // Hands the first count bytes of the free buffer to the thread; none may be in flight.
  void Hand(int64_t count);
  void Run();
  // Waits until ready() holds: first by yielding the processor for a while, since a piece
  // takes well under a millisecond and waking a blocked thread costs about as much, then
  // blocked until notified.
  template <typename Ready>
  void Await(Ready ready);
  void Notify();

  TStream& target_;
  const int64_t bufferSize_;
  std::vector<uint8_t> buffers_[2];
  int free_ = 0;                     // the buffer the caller may fill; the other may be in flight
  const uint8_t* flight_ = nullptr;  // the bytes of the write in flight
  std::atomic<int64_t> pending_{0};  // bytes at flight_ the thread is to write; 0: none in flight
  std::exception_ptr error_;         // set by the thread before pending_ drops to 0
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread writer_;  // last: started once everything it uses exists
};

}  // namespace rtl
