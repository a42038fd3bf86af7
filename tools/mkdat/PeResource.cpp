#include "tools/mkdat/PeResource.h"

#include <cctype>
#include <optional>
#include <vector>

namespace mkdat {

namespace {

constexpr uint32_t kHighBit = 0x80000000u;
constexpr uint64_t kSectionHeaderSize = 40;
constexpr uint64_t kDirectoryHeaderSize = 16;
constexpr uint64_t kDirectoryEntrySize = 8;
constexpr uint64_t kDataEntrySize = 16;
constexpr uint32_t kResourceDirectory = 2;  // index in the optional header's data directories

struct Malformed {
  std::string problem;
};

// The file's bytes, read only where a range of them was checked to lie within limit.
class Bytes {
 public:
  explicit Bytes(const std::string& image) : image_(image) {}

  void Need(uint64_t at, uint64_t count, uint64_t limit, const char* what) const {
    if (limit > image_.size()) limit = image_.size();
    if (at > limit || count > limit - at)
      throw Malformed{std::string(what) + " lies outside the " +
                      (limit == image_.size() ? "file" : "resources")};
  }
  void Need(uint64_t at, uint64_t count, const char* what) const {
    Need(at, count, image_.size(), what);
  }
  uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(Byte(at) | Byte(at + 1) << 8); }
  uint32_t U32(uint64_t at) const {
    return static_cast<uint32_t>(U16(at)) | static_cast<uint32_t>(U16(at + 2)) << 16;
  }
  std::string Slice(uint64_t at, uint64_t count) const {
    return image_.substr(static_cast<size_t>(at), static_cast<size_t>(count));
  }

 private:
  uint32_t Byte(uint64_t at) const { return static_cast<uint8_t>(image_[static_cast<size_t>(at)]); }
  const std::string& image_;
};

struct Section {
  uint64_t address = 0;  // virtual address
  uint64_t rawSize = 0;
  uint64_t rawAt = 0;  // where its bytes lie in the file
};

class Reader {
 public:
  explicit Reader(const std::string& image) : bytes_(image) {}

  // The resource directory's place in the file, or nothing when the program has none.
  std::optional<uint64_t> ResourceRoot() {
    bytes_.Need(0, 64, "the MZ header");
    if (bytes_.U16(0) != 0x5A4D) throw Malformed{"no MZ header: not a Windows program file"};
    const uint64_t pe = bytes_.U32(0x3C);
    bytes_.Need(pe, 24, "the PE header");
    if (bytes_.U32(pe) != 0x00004550)
      throw Malformed{"no PE signature: not a Windows program file"};
    const uint64_t coff = pe + 4;
    const uint64_t sections = bytes_.U16(coff + 2);
    const uint64_t optional = coff + 20;
    const uint64_t optionalSize = bytes_.U16(coff + 16);
    bytes_.Need(optional, optionalSize, "the optional header");
    if (optionalSize < 2) throw Malformed{"the optional header is cut short"};
    const uint16_t magic = bytes_.U16(optional);
    if (magic != 0x10B && magic != 0x20B) throw Malformed{"the optional header's kind is unknown"};
    const uint64_t countAt = optional + (magic == 0x10B ? 92 : 108);
    const uint64_t end = optional + optionalSize;
    bytes_.Need(countAt, 4, end, "the data directory count");
    const uint64_t count = bytes_.U32(countAt);
    const uint64_t resourceAt = countAt + 4 + kResourceDirectory * 8;
    const uint64_t table = end;
    bytes_.Need(table, sections * kSectionHeaderSize, "the section table");
    for (uint64_t i = 0; i < sections; ++i) {
      const uint64_t s = table + i * kSectionHeaderSize;
      sections_.push_back(Section{bytes_.U32(s + 12), bytes_.U32(s + 16), bytes_.U32(s + 20)});
    }
    if (count <= kResourceDirectory) return std::nullopt;
    bytes_.Need(resourceAt, 8, end, "the resource directory entry");
    const uint64_t rva = bytes_.U32(resourceAt);
    if (rva == 0) return std::nullopt;
    root_ = InFile(rva, kDirectoryHeaderSize, "the resource directory", &limit_);
    return root_;
  }

  // The offset (below the resource root) that the entry of dir matching match leads to, with
  // whether it is a further directory; nothing when no entry matches.
  template <typename Match>
  std::optional<uint32_t> Find(uint32_t dir, bool wantDirectory, const Match& match) const {
    const uint64_t at = root_ + dir;
    bytes_.Need(at, kDirectoryHeaderSize, limit_, "a resource directory");
    const uint64_t entries = uint64_t{bytes_.U16(at + 12)} + bytes_.U16(at + 14);
    const uint64_t first = at + kDirectoryHeaderSize;
    bytes_.Need(first, entries * kDirectoryEntrySize, limit_, "a resource directory's entries");
    for (uint64_t i = 0; i < entries; ++i) {
      const uint64_t e = first + i * kDirectoryEntrySize;
      if (!match(bytes_.U32(e))) continue;
      const uint32_t target = bytes_.U32(e + 4);
      if (((target & kHighBit) != 0) != wantDirectory)
        throw Malformed{"a resource directory entry leads to the wrong kind of node"};
      return target & ~kHighBit;
    }
    return std::nullopt;
  }

  // True when the directory entry's name field is a string equal to name, letter case aside.
  bool NameIs(uint32_t field, const std::string& name) const {
    if ((field & kHighBit) == 0) return false;
    const uint64_t at = root_ + (field & ~kHighBit);
    bytes_.Need(at, 2, limit_, "a resource name");
    const uint64_t length = bytes_.U16(at);
    bytes_.Need(at + 2, length * 2, limit_, "a resource name");
    if (length != name.size()) return false;
    for (uint64_t i = 0; i < length; ++i) {
      const uint16_t c = bytes_.U16(at + 2 + 2 * i);
      if (c > 0x7F || std::toupper(c) != std::toupper(static_cast<unsigned char>(name[i])))
        return false;
    }
    return true;
  }

  // The bytes of the data entry at dir below the root.
  std::string Data(uint32_t dir) const {
    const uint64_t at = root_ + dir;
    bytes_.Need(at, kDataEntrySize, limit_, "a resource data entry");
    const uint64_t size = bytes_.U32(at + 4);
    return bytes_.Slice(InFile(bytes_.U32(at), size, "the resource's bytes"), size);
  }

 private:
  // Where count bytes at the virtual address rva lie in the file: within one section's bytes
  // in the file, whose end is stored in sectionEnd when asked for.
  uint64_t InFile(uint64_t rva, uint64_t count, const char* what,
                  uint64_t* sectionEnd = nullptr) const {
    for (const Section& s : sections_) {
      if (rva < s.address || rva - s.address >= s.rawSize) continue;
      const uint64_t inside = rva - s.address;
      if (count > s.rawSize - inside) break;
      bytes_.Need(s.rawAt + inside, count, what);
      if (sectionEnd) *sectionEnd = s.rawAt + s.rawSize;
      return s.rawAt + inside;
    }
    throw Malformed{std::string(what) + " lies in no section's bytes"};
  }

  Bytes bytes_;
  std::vector<Section> sections_;
  uint64_t root_ = 0;
  uint64_t limit_ = 0;  // the end of the resource section's bytes
};

}  // namespace

PeResource ReadPeResource(const std::string& image, uint16_t type, const std::string& name) {
  PeResource result;
  try {
    Reader reader(image);
    if (!reader.ResourceRoot()) return result;
    const auto byType =
        reader.Find(0, true, [type](uint32_t field) { return field == uint32_t{type}; });
    if (!byType) return result;
    const auto byName =
        reader.Find(*byType, true, [&](uint32_t field) { return reader.NameIs(field, name); });
    if (!byName) return result;
    const auto byLanguage = reader.Find(*byName, false, [](uint32_t) { return true; });
    if (!byLanguage) return result;
    result.bytes = reader.Data(*byLanguage);
    result.status = PeResource::Status::Found;
  } catch (const Malformed& m) {
    result.status = PeResource::Status::Malformed;
    result.problem = m.problem;
  }
  return result;
}

}  // namespace mkdat
