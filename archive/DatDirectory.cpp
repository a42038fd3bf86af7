// Reading the directory records of an archive into a TEntryList.
#include "archive/DatDirectory.h"

#include "archive/DatCodec.h"
#include "rtl/Errors.h"

namespace dat {

namespace {

using dat::DirectoryReader;

// Reads one record, its name into the place that placeName gives for the name's length;
// true when it ended the directory.
template <typename PlaceName>
bool ReadEntry(DirectoryReader& reader, TData& entry, PlaceName placeName) {
  reader.ReadExact(&entry.NameLen, 1);
  char* name = placeName(entry.NameLen);
  reader.ReadExact(name, entry.NameLen);
  entry.Name = std::string_view(name, entry.NameLen);
  uint8_t bytes[dat::kRecordFieldsSize];
  reader.ReadExact(bytes, sizeof bytes);
  const dat::RecordFields fields = dat::DecodeRecordFields(bytes);
  entry.Size = static_cast<int32_t>(fields.size);
  entry.Offset = static_cast<int32_t>(fields.offset);
  entry.Scrambled = fields.flag;
  return reader.Left() <= 0;
}

}  // namespace

void TEntryList::Read(rtl::TStream& stream, int64_t start, int64_t fileSize,
                      const std::function<void(const uint8_t*, size_t)>& observe) {
  size_t count = 0;
  size_t nameBytes = 0;
  {
    DirectoryReader reader(stream, start, fileSize);
    do {
      uint8_t nameLen = 0;
      reader.ReadExact(&nameLen, 1);
      reader.ReadExact(nullptr, nameLen + dat::kRecordFieldsSize);
      ++count;
      nameBytes += nameLen;
    } while (reader.Left() > 0);
  }
  records_.clear();
  records_.reserve(count);
  names_.assign(nameBytes, '\0');

  // The file may be written by others meanwhile: what no longer fits the storage counted
  // is a directory that changed while it was read, a failed read.
  DirectoryReader reader(stream, start, fileSize, observe);
  size_t used = 0;
  bool atEnd = false;
  do {
    TData entry;
    atEnd = ReadEntry(reader, entry, [&](uint8_t nameLen) {
      if (records_.size() == count || nameBytes - used < nameLen) rtl::ThrowReadError();
      char* name = names_.data() + used;
      used += nameLen;
      return name;
    });
    records_.push_back(entry);
  } while (!atEnd);
}

}  // namespace dat
