// Reading the directory records of an archive into a TEntryList.
#include "archive/reader/DatDirectory.h"

#include <algorithm>

#include "archive/codec/DatCodec.h"
#include "rtl/Errors.h"

namespace dat {

void TEntryList::Read(rtl::TStream& stream, int64_t start, int64_t fileSize,
                      const std::function<void(const uint8_t*, size_t)>& observe) {
  DirectoryRecord record;
  size_t count = 0;
  size_t nameBytes = 0;
  {
    DirectoryWalker walker(stream, start, fileSize);
    do {
      if (!walker.Next(record)) rtl::ThrowReadError();  // the file ends inside a record
      ++count;
      nameBytes += record.nameLength;
    } while (!walker.AtEnd());
  }
  records_.clear();
  records_.reserve(count);
  names_.assign(nameBytes, '\0');

  // The file may be written by others meanwhile: what no longer fits the storage counted
  // is a directory that changed while it was read, a failed read.
  DirectoryWalker walker(stream, start, fileSize, observe);
  size_t used = 0;
  do {
    if (!walker.Next(record) || records_.size() == count || nameBytes - used < record.nameLength)
      rtl::ThrowReadError();
    char* name = names_.data() + used;
    std::copy(record.name.begin(), record.name.end(), name);
    used += record.nameLength;
    TData entry;
    entry.NameLen = record.nameLength;
    entry.Name = std::string_view(name, record.nameLength);
    entry.Size = static_cast<int32_t>(record.fields.size);
    entry.Offset = static_cast<int32_t>(record.fields.offset);
    entry.Scrambled = record.fields.flag;
    records_.push_back(entry);
  } while (!walker.AtEnd());
}

}  // namespace dat
