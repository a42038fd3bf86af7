// Reading the directory records of an archive into a TEntryList.
#include "archive/reader/DatDirectory.h"

#include <limits>
#include <new>
#include <stdexcept>

#include "archive/codec/DatCodec.h"
#include "rtl/Errors.h"

namespace dat {

void TEntryList::Read(rtl::TStream& stream, int64_t start, int64_t fileSize,
                      const std::function<void(const uint8_t*, size_t)>& whenRead) {
  records_.clear();
  bytes_.clear();
  const int64_t size = fileSize - start;
  if (size <= 0) rtl::ThrowReadError();  // not even the first record's length
  if (static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max() / 2) rtl::ThrowOutOfMemory();
  try {
    bytes_.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    rtl::ThrowOutOfMemory();
  } catch (const std::length_error&) {
    rtl::ThrowOutOfMemory();
  }
  const auto* const bytes = reinterpret_cast<const uint8_t*>(bytes_.data());
  stream.SetPosition(start);
  // Fewer bytes than the size said: the file shrank while it was read.
  if (stream.Read(bytes_.data(), size) != size) rtl::ThrowReadError();
  if (whenRead) whenRead(bytes, bytes_.size());

  size_t count = 0;
  for (size_t at = 0; at < bytes_.size(); ++count) {
    const size_t length = RecordSizeAt(bytes + at, bytes_.size() - at);
    if (length == 0) rtl::ThrowReadError();  // the file ends inside a record
    at += length;
  }
  records_.resize(count);
  const uint8_t* p = bytes;
  for (TData& entry : records_) {
    entry.NameLen = p[0];
    entry.Name = std::string_view(reinterpret_cast<const char*>(p + 1), entry.NameLen);
    const RecordFields fields = DecodeRecordFields(p + 1 + entry.NameLen);
    entry.Size = static_cast<int32_t>(fields.size);
    entry.Offset = static_cast<int32_t>(fields.offset);
    entry.Scrambled = fields.flag;
    p += kRecordFixedSize + entry.NameLen;
  }
}

}  // namespace dat
