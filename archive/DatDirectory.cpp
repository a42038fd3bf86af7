// Reading the directory records of an archive into a TEntryList.
#include "archive/DatDirectory.h"

#include <algorithm>

#include "archive/DatFormat.h"
#include "rtl/Errors.h"

namespace {

// The directory is read in pieces of this size rather than one system call per field.
constexpr int64_t kDirectoryChunkSize = 256 * 1024;

int32_t LoadInt32(const uint8_t* p) {
  const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(v);
}

// Reads the directory records front to back through a buffer.
class DirectoryReader {
 public:
  DirectoryReader(rtl::TStream& stream, int64_t start, int64_t fileSize)
      : stream_(stream), position_(start), fileSize_(fileSize) {
    stream_.SetPosition(start);
  }

  // Copies count bytes to dest, or passes over them when dest is null.
  void ReadExact(void* dest, int64_t count) {
    auto* out = static_cast<uint8_t*>(dest);
    while (count > 0) {
      if (next_ == buffer_.size()) Refill();
      const int64_t take = std::min<int64_t>(count, static_cast<int64_t>(buffer_.size() - next_));
      if (out != nullptr) {
        std::copy_n(buffer_.data() + next_, take, out);
        out += take;
      }
      next_ += static_cast<size_t>(take);
      count -= take;
      position_ += take;
    }
  }

  // The directory ends where the file ends, right after a complete record.
  bool AtEnd() const { return position_ > fileSize_ - 1; }

 private:
  void Refill() {
    buffer_.resize(static_cast<size_t>(kDirectoryChunkSize));
    const int64_t got = stream_.Read(buffer_.data(), kDirectoryChunkSize);
    buffer_.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
    next_ = 0;
    if (buffer_.empty()) rtl::ThrowReadError();
  }

  rtl::TStream& stream_;
  int64_t position_;
  int64_t fileSize_;
  std::vector<uint8_t> buffer_;
  size_t next_ = 0;
};

constexpr int64_t kFieldsSize = dat::kRecordFixedSize - 1;  // size, offset, scrambled flag

// Reads one record, its name into the place that placeName gives for the name's length;
// true when it ended the directory.
template <typename PlaceName>
bool ReadEntry(DirectoryReader& reader, TData& entry, PlaceName placeName) {
  reader.ReadExact(&entry.NameLen, 1);
  char* name = placeName(entry.NameLen);
  reader.ReadExact(name, entry.NameLen);
  entry.Name = std::string_view(name, entry.NameLen);
  uint8_t fields[kFieldsSize];
  reader.ReadExact(fields, sizeof fields);
  entry.Size = LoadInt32(fields);
  entry.Offset = LoadInt32(fields + 4);
  entry.Scrambled = fields[8];
  return reader.AtEnd();
}

}  // namespace

void TEntryList::Read(rtl::TStream& stream, int64_t start, int64_t fileSize) {
  size_t count = 0;
  size_t nameBytes = 0;
  {
    DirectoryReader reader(stream, start, fileSize);
    do {
      uint8_t nameLen = 0;
      reader.ReadExact(&nameLen, 1);
      reader.ReadExact(nullptr, nameLen + kFieldsSize);
      ++count;
      nameBytes += nameLen;
    } while (!reader.AtEnd());
  }
  records_.clear();
  records_.reserve(count);
  names_.assign(nameBytes, '\0');

  // The file may be written by others meanwhile: what no longer fits the storage counted
  // is a directory that changed while it was read, a failed read.
  DirectoryReader reader(stream, start, fileSize);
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
