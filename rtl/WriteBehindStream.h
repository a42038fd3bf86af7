// A stream that passes each write to a thread of its own and returns at once, so that what
// the caller does next (reading the following piece of an archive) overlaps the target's
// write of the last one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "rtl/Streams.h"

namespace rtl {

// The bytes of a write are not copied: the caller leaves them unchanged, and alive, until its
// next write, Finish or WaitForPendingWrite has returned, for instance by filling two buffers
// in turn. Holds one write in
// flight: a write waits for the one before it to end. A write that the
// target takes short is reported by the next Write (which then moves nothing, so that
// WriteBuffer fails with "Stream write error") or by Finish. The target is used by the
// thread alone while a write is in flight; every other call waits for that write first.
class TWriteBehindStream : public TStream {
 public:
  explicit TWriteBehindStream(TStream& target);
  ~TWriteBehindStream() override;  // waits for the write in flight, reports nothing

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t size) override;

  // Waits for the write in flight; throws EWriteError when a write fell short.
  void Finish();
  void WaitForPendingWrite() override { Settle(); }

 private:
  // Returns once no write is in flight; true when every write so far was complete.
  bool Settle();
  void Run();
  // Waits until ready() holds: first by yielding the processor for a while, since a piece
  // takes well under a millisecond and waking a blocked thread costs about as much, then
  // blocked until notified.
  template <typename Ready>
  void Await(Ready ready);
  void Notify();

  TStream& target_;
  const void* buffer_ = nullptr;     // the caller's bytes of the write in flight
  std::atomic<int64_t> pending_{0};  // bytes at buffer_ the thread is to write; 0: none in flight
  std::atomic<bool> failed_{false};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread writer_;
};

}  // namespace rtl
