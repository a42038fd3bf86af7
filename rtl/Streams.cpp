// The abstract stream's exact transfers and the memory stream.
#include "rtl/Streams.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "rtl/Errors.h"

namespace rtl {

namespace {
constexpr int64_t kCopyBufferSize = 1 << 20;
}

// Measures by seeking to the end, then returns to the earlier position.
int64_t TStream::Size() {
  const int64_t here = Position();
  const int64_t end = Seek(0, SeekOrigin::End);
  Seek(here, SeekOrigin::Begin);
  return end;
}

// A count of 0 never reaches Read, so buffer may be null then, as an empty vector's data() can be
// in LoadFromStream.
void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) ThrowReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) ThrowWriteError();
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // No larger than the copy itself: 2.5 MiB goes in pieces of 1, 1 and 0.5 MiB, while an empty
  // source gives an empty buffer and no loop pass.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kCopyBufferSize)));
  int64_t left = count;
  while (left > 0) {
    const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(buffer.size()));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  // The position may lie past the end after a Seek; this test keeps the difference below positive.
  if (count <= 0 || position_ >= Size()) return 0;
  const int64_t n = std::min(count, Size() - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = position_ + count;
  // Growing fills any gap with zeros: 3 bytes written at position 10 of a 4-byte stream give 13
  // bytes, with 4 to 9 zero.
  if (end > Size()) SetSize(end);
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin == SeekOrigin::Current) base = position_;
  if (origin == SeekOrigin::End) base = Size();
  const int64_t target = base + offset;
  // Thrown before position_ changes, so a refused seek leaves the stream where it was.
  if (target < 0) throw EStreamError(kStreamReadError);
  position_ = target;  // past the end is allowed; a later write grows the stream
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0 || static_cast<uint64_t>(size) > data_.max_size()) ThrowOutOfMemory();
  try {
    data_.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    ThrowOutOfMemory();
  } catch (const std::length_error&) {
    ThrowOutOfMemory();
  }
  // Shrinking pulls the position back to the new end; growing leaves it alone.
  position_ = std::min(position_, size);
}

void TMemoryStream::Clear() {
  data_.clear();
  // clear() alone keeps the capacity; this asks for the memory to be released too.
  data_.shrink_to_fit();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const int64_t size = source.Size();
  // Sized first, because ReadBuffer writes straight into data_.
  SetSize(size);
  source.ReadBuffer(data_.data(), size);
  position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) { dest.WriteBuffer(data_.data(), Size()); }

}  // namespace rtl
