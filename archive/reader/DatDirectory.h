// The directory of an archive in memory: in one block, the directory's bytes as read, which the
// names of its records point into, so that reading a directory takes one read and the same few
// allocations whatever the number of its records.
#pragma once

#include <cstdint>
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
struct TData {
  TEntryName Name;  // bytes as read: no case change, zero bytes included
  int32_t Offset = 0;
  int32_t Size = 0;
  uint8_t NameLen = 0;
  uint8_t Scrambled = 0;  // dat::kScrambledFlag = stored scrambled
};

// Writes a byte into every page of count bytes at bytes, so that their memory is there before a
// read fills them: Wine's reading into pages never touched costs about half as much again as
// touching them first (26 MB: 16 ms against 10 + 2), and the touching of several threads goes
// on side by side where their reads would not.
void TouchPages(uint8_t* bytes, size_t count);

// The records of one directory, in file order: the directory's bytes as read, and where each
// record starts in them; a record is decoded when it is asked for, so that a directory of a
// million records costs its bytes and one word per record.
class TEntryList {
 public:
  TEntryList() = default;
  TEntryList(const TEntryList&) = delete;
  TEntryList& operator=(const TEntryList&) = delete;

  size_t size() const { return at_.size(); }
  bool empty() const { return at_.empty(); }
  // Record index (below size()), its name pointing into the list's bytes.
  TData operator[](size_t index) const;
  // How many digest blocks (PayloadDigest.h) the entries have in all, a negative size none.
  int64_t Blocks() const { return blocks_; }

  // Reads the directory from start to fileSize of stream in one read, then parses it. A record
  // that the file ends inside, or a file that no longer has the bytes, fails with the stream's
  // read error; a directory the memory cannot hold is the out-of-memory error.
  void Read(rtl::TStream& stream, int64_t start, int64_t fileSize);

  // The same in two steps, for a reader that puts the bytes in place itself (in pieces, on
  // several threads at once): Reserve empties the list and gives room for the directory's size
  // bytes, valid, and unchanged by the list, while it lives; once they are all there, Parse
  // finds where each record starts.
  uint8_t* Reserve(int64_t size);
  void Parse();

 private:
  // Bytes left as the allocation gives them: each is read into before it is used.
  struct UninitialisedByte {
    uint8_t value;
    UninitialisedByte() {}  // NOLINT: deliberately leaves value as it is
  };
  static_assert(sizeof(UninitialisedByte) == 1, "one byte each");

  std::vector<UninitialisedByte> bytes_;
  std::vector<size_t> at_;  // where each record starts in bytes_
  int64_t blocks_ = 0;
};

}  // namespace dat
