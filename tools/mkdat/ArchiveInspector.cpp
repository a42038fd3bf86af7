#include "tools/mkdat/ArchiveInspector.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "archive/DatFormat.h"
#include "rtl/Errors.h"
#include "tools/mkdat/EntryNames.h"
#include "tools/mkdat/OptionsResource.h"
#include "util/SafeEntryName.h"

namespace mkdat {

namespace {

constexpr int64_t kTwoGiB = int64_t{1} << 31;
constexpr size_t kReadPiece = 64 * 1024;

uint64_t LittleEndian(const std::string& bytes, size_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// Sequential reads of the directory through a buffer, so that a directory of many records
// costs a few large reads.
class DirectoryReader {
 public:
  DirectoryReader(rtl::TStream& file, int64_t start, int64_t end)
      : file_(file), position_(start), fetched_(start), end_(end) {
    file_.SetPosition(start);
  }

  int64_t Position() const { return position_; }
  int64_t Left() const { return end_ - position_; }

  // The next n bytes; the caller has checked that Left() >= n.
  std::string Take(size_t n) {
    std::string out;
    out.reserve(n);
    while (out.size() < n) {
      if (at_ == buffer_.size()) Refill();
      const size_t k = std::min(n - out.size(), buffer_.size() - at_);
      out.append(buffer_, at_, k);
      at_ += k;
    }
    position_ += static_cast<int64_t>(n);
    return out;
  }

 private:
  void Refill() {
    const auto want =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kReadPiece), end_ - fetched_));
    buffer_.assign(want, '\0');
    if (want == 0 ||
        file_.Read(buffer_.data(), static_cast<int64_t>(want)) != static_cast<int64_t>(want))
      throw rtl::EReadError(rtl::kStreamReadError);  // the file shrank while it was read
    fetched_ += static_cast<int64_t>(want);
    at_ = 0;
  }

  rtl::TStream& file_;
  int64_t position_;
  int64_t fetched_;
  int64_t end_;
  std::string buffer_;
  size_t at_ = 0;
};

class Inspector {
 public:
  Inspector(rtl::TStream& file, ArchiveReport& report) : file_(file), report_(report) {}

  void Run() {
    report_.fileSize = file_.Size();
    if (report_.fileSize == 0) {
      Archive(Severity::Warning, 0,
              "the file is empty: the installer opens it as an archive without entries and "
              "without options");
      return;
    }
    if (!ReadHeader()) return;
    ReadDirectory();
    CheckNames();
  }

 private:
  bool ReadHeader() {
    std::string header(static_cast<size_t>(std::min<int64_t>(report_.fileSize, dat::kHeaderSize)),
                       '\0');
    file_.SetPosition(0);
    file_.ReadBuffer(header.data(), static_cast<int64_t>(header.size()));
    for (int i = 0; i < dat::kSignatureSize; ++i) {
      if (static_cast<size_t>(i) >= header.size() ||
          header[static_cast<size_t>(i)] != dat::kSignature[i]) {
        Archive(Severity::Error, i, "the signature is not \"BMA\"");
        return false;
      }
    }
    if (header.size() < static_cast<size_t>(dat::kHeaderSize)) {
      Archive(Severity::Error, 0,
              "the header is cut short: the file has " + std::to_string(report_.fileSize) +
                  " bytes, the header needs 15");
      return false;
    }
    const uint64_t dir =
        LittleEndian(header, dat::kSignatureSize + dat::kReservedSize, dat::kDirOffsetSize);
    const int at = dat::kSignatureSize + dat::kReservedSize;
    if ((dir >> 32) != 0) {
      Archive(Severity::Error, at,
              "the directory offset " + Hex(dir) +
                  " has its high 32 bits set; the installer uses only the low 32 bits");
      return false;
    }
    report_.dirOffset = static_cast<int64_t>(dir);
    if (report_.dirOffset >= kTwoGiB) {
      Archive(Severity::Error, at,
              "the directory offset " + std::to_string(dir) + " is 2^31 or more");
      return false;
    }
    if (report_.dirOffset < dat::kHeaderSize) {
      Archive(Severity::Error, at,
              "the directory offset " + std::to_string(dir) + " lies inside the header");
      return false;
    }
    if (report_.dirOffset >= report_.fileSize) {
      Archive(Severity::Error, at,
              "the directory offset " + std::to_string(dir) +
                  " is at or past the end of the file (" + std::to_string(report_.fileSize) +
                  " bytes): the installer fails on the first record");
      return false;
    }
    return true;
  }

  void ReadDirectory() {
    DirectoryReader in(file_, report_.dirOffset, report_.fileSize);
    for (int index = 0; in.Left() > 0; ++index) {
      ArchiveEntry e;
      e.index = index;
      e.recordOffset = in.Position();
      const auto nameLength = static_cast<uint8_t>(in.Take(1)[0]);
      const auto need = static_cast<int64_t>(nameLength) + dat::kRecordFixedSize - 1;
      if (in.Left() < need) {
        Entry(Severity::Error, e,
              "the record is cut short: it needs " + std::to_string(need + 1) +
                  " bytes, the file ends after " + std::to_string(in.Left() + 1));
        return;
      }
      e.name = in.Take(nameLength);
      const std::string fixed = in.Take(dat::kRecordFixedSize - 1);
      e.size = static_cast<int64_t>(LittleEndian(fixed, 0, 4));
      e.offset = static_cast<int64_t>(LittleEndian(fixed, 4, 4));
      e.flag = static_cast<uint8_t>(fixed[8]);
      CheckEntry(e);
      report_.entries.push_back(std::move(e));
    }
    report_.directoryRead = true;
  }

  void CheckEntry(ArchiveEntry& e) {
    bool valid = true;
    if (e.size >= kTwoGiB) {
      Entry(Severity::Error, e, "the size " + std::to_string(e.size) + " is 2^31 or more");
      valid = false;
    }
    if (e.offset >= kTwoGiB) {
      Entry(Severity::Error, e, "the offset " + std::to_string(e.offset) + " is 2^31 or more");
      valid = false;
    }
    const int64_t end = e.offset + e.size;
    const std::string run = "its bytes " + std::to_string(e.offset) + ".." + std::to_string(end);
    if (valid && end > report_.fileSize) {
      Entry(
          Severity::Error, e,
          run + " reach past the end of the file (" + std::to_string(report_.fileSize) + " bytes)");
      valid = false;
    } else if (valid && e.size > 0 && e.offset < dat::kHeaderSize) {
      // The installer refuses a run outside the data area as it refuses one past the end.
      Entry(Severity::Error, e, run + " start inside the header (0..15)");
      valid = false;
    } else if (valid && e.size > 0 && end > report_.dirOffset) {
      Entry(Severity::Error, e,
            run + " reach into the directory (from " + std::to_string(report_.dirOffset) + ")");
      valid = false;
    }
    if (e.flag != 0 && e.flag != dat::kScrambledFlag)
      Entry(Severity::Warning, e,
            "the scrambled flag is " + std::to_string(e.flag) + ", taken as not scrambled");
    e.runInsideFile = valid;
  }

  void CheckNames() {
    std::map<std::string, int> lastWithName;
    bool haveOptions = false;
    for (const ArchiveEntry& e : report_.entries) {
      const std::string shown = "\"" + Printable(e.name) + "\"";
      if (const EntryNameCheck check = CheckEntryName(e.name); check.fault != EntryNameFault::None)
        Entry(
            Severity::Warning, e,
            "the installer does not write the unsafe name " + shown + ": " + DescribeFault(check));
      if (const auto it = lastWithName.find(e.name); it != lastWithName.end())
        Entry(Severity::Warning, e,
              "has the same name as entry " + std::to_string(it->second) + " " + shown +
                  "; looked up by name, the later one wins");
      lastWithName[e.name] = e.index;
      haveOptions = haveOptions || e.name == kOptionsName;
    }
    if (report_.directoryRead && !haveOptions)
      Archive(Severity::Warning, -1,
              std::string("no entry is named ") + kOptionsName +
                  " in lower case: the installer will not find its options");
  }

  void Archive(Severity severity, int64_t at, const std::string& text) {
    report_.findings.push_back(Finding{severity, -1, at, text});
  }
  void Entry(Severity severity, const ArchiveEntry& e, const std::string& text) {
    report_.findings.push_back(Finding{severity, e.index, e.recordOffset, text});
  }

  rtl::TStream& file_;
  ArchiveReport& report_;
};

}  // namespace

bool ArchiveEntry::Scrambled() const { return flag == dat::kScrambledFlag; }

bool ArchiveReport::HasErrors() const {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.severity == Severity::Error; });
}

ArchiveReport InspectArchive(rtl::TStream& file) {
  ArchiveReport report;
  Inspector(file, report).Run();
  return report;
}

void ReadEntryBytes(rtl::TStream& file, const ArchiveEntry& entry,
                    const std::function<void(const uint8_t* bytes, size_t count)>& sink) {
  std::vector<uint8_t> chunk(
      static_cast<size_t>(std::min<int64_t>(entry.size, dat::kCopyChunkSize)));
  file.SetPosition(entry.offset);
  for (int64_t left = entry.size; left > 0;) {
    const int64_t n = std::min<int64_t>(left, dat::kCopyChunkSize);
    file.ReadBuffer(chunk.data(), n);
    if (entry.Scrambled())
      std::for_each(chunk.begin(), chunk.begin() + n, [](uint8_t& b) { b ^= dat::kScrambleKey; });
    sink(chunk.data(), static_cast<size_t>(n));
    left -= n;
  }
}

std::string Describe(const Finding& finding) {
  std::string where;
  if (finding.entryIndex >= 0)
    where = "entry " + std::to_string(finding.entryIndex) + " (record at byte " +
            std::to_string(finding.byteOffset) + "): ";
  else if (finding.byteOffset >= 0)
    where = "byte " + std::to_string(finding.byteOffset) + ": ";
  return where + finding.text;
}

}  // namespace mkdat
