// Reading the directory records of an archive into a TEntryList.
#include "archive/reader/DatDirectory.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "archive/codec/DatCodec.h"
#include "archive/codec/PayloadDigest.h"
#include "rtl/Errors.h"

namespace dat {

void TouchPages(uint8_t* bytes, size_t count) {
  constexpr size_t kPage = 4096;
  for (size_t at = 0; at < count; at += kPage) bytes[at] = 0;
}

void TEntryList::Read(rtl::TStream& stream, int64_t start, int64_t fileSize) {
  uint8_t* const bytes = Reserve(fileSize - start);
  const auto size = static_cast<int64_t>(bytes_.size());
  TouchPages(bytes, bytes_.size());
  stream.SetPosition(start);
  // Fewer bytes than the size said: the file shrank while it was read.
  if (stream.Read(bytes, size) != size) rtl::ThrowReadError();
  Parse();
}

uint8_t* TEntryList::Reserve(int64_t size) {
  at_.clear();
  bytes_.clear();
  blocks_ = 0;
  if (size <= 0) rtl::ThrowReadError();  // not even the first record's length
  if (static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max() / 2) rtl::ThrowOutOfMemory();
  try {
    bytes_.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    rtl::ThrowOutOfMemory();
  } catch (const std::length_error&) {
    rtl::ThrowOutOfMemory();
  }
  return reinterpret_cast<uint8_t*>(bytes_.data());
}

void TEntryList::Parse() {
  const auto* const bytes = reinterpret_cast<const uint8_t*>(bytes_.data());
  // At most one record for every kRecordFixedSize bytes: room reserved, never more touched
  // than the records use.
  at_.reserve(bytes_.size() / kRecordFixedSize);
  for (size_t at = 0; at < bytes_.size();) {
    const size_t length = RecordSizeAt(bytes + at, bytes_.size() - at);
    if (length == 0) rtl::ThrowReadError();  // the file ends inside a record
    at_.push_back(at);
    const auto size = static_cast<int32_t>(LoadU32(bytes + at + 1 + bytes[at]));
    blocks_ += DigestBlocks(std::max<int64_t>(size, 0));
    at += length;
  }
}

TData TEntryList::operator[](size_t index) const {
  const auto* const p = reinterpret_cast<const uint8_t*>(bytes_.data()) + at_[index];
  TData entry;
  entry.NameLen = p[0];
  entry.Name = std::string_view(reinterpret_cast<const char*>(p + 1), entry.NameLen);
  const RecordFields fields = DecodeRecordFields(p + 1 + entry.NameLen);
  entry.Size = static_cast<int32_t>(fields.size);
  entry.Offset = static_cast<int32_t>(fields.offset);
  entry.Scrambled = fields.flag;
  return entry;
}

}  // namespace dat
