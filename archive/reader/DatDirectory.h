// The directory of an archive in memory: its records in file order and, in one block, the
// directory's bytes as read, which their names point into, so that reading a directory takes
// one read and the same few allocations whatever the number of its records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Streams.h"

namespace dat {

// The bytes of an entry's name exactly as read, held in the directory's block of names: valid
// while the directory is. It compares and reads like a text, and becomes one (a copy) wherever
// a text is needed.
class TEntryName : public std::string_view {
 public:
  constexpr TEntryName() = default;
  constexpr TEntryName(std::string_view bytes)
      : std::string_view(bytes) {}                                      // NOLINT: a view is a name
  operator std::string() const { return std::string(data(), size()); }  // NOLINT: used as a text
};

inline std::string operator+(const std::string& left, TEntryName right) {
  std::string out;
  out.reserve(left.size() + right.size());
  return out.append(left).append(right);
}

// One directory entry, exactly as read.
// The two bytes last, so that a directory of a million entries holds no padding between them.
struct TData {
  TEntryName Name;  // bytes as read: no case change, zero bytes included
  int32_t Offset = 0;
  int32_t Size = 0;
  uint8_t NameLen = 0;
  uint8_t Scrambled = 0;  // dat::kScrambledFlag = stored scrambled
};

// The records of one directory, in file order, owning the bytes their names point into.
class TEntryList {
 public:
  TEntryList() = default;
  TEntryList(const TEntryList&) = delete;
  TEntryList& operator=(const TEntryList&) = delete;

  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  const TData& operator[](size_t index) const { return records_[index]; }
  std::vector<TData>::const_iterator begin() const { return records_.begin(); }
  std::vector<TData>::const_iterator end() const { return records_.end(); }

  // Reads the directory from start to fileSize of stream in one read, then its records: one
  // pass over the bytes counts them, a second fills storage of exactly that size. A record that
  // the file ends inside, or a file that no longer has the bytes, fails with the stream's read
  // error; a directory the memory cannot hold is the out-of-memory error. whenRead, when given,
  // is called once with all the directory's bytes before they are parsed; they stay valid, and
  // unchanged, while the list lives, so that others may read them while the parse goes on.
  void Read(rtl::TStream& stream, int64_t start, int64_t fileSize,
            const std::function<void(const uint8_t*, size_t)>& whenRead = {});

 private:
  // Bytes left as the allocation gives them: each is read into before it is used.
  struct UninitialisedByte {
    uint8_t value;
    UninitialisedByte() {}  // NOLINT: deliberately leaves value as it is
  };
  static_assert(sizeof(UninitialisedByte) == 1, "one byte each");

  std::vector<TData> records_;
  std::vector<UninitialisedByte> bytes_;
};

}  // namespace dat
