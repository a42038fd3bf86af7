/*
 * Reads a stream through a short-lived Inspector and records what is malformed as findings in one
 * ArchiveReport. The header comes first, and a fault there ends the run with no entries. The
 * directory records follow in file order, each run of bytes being checked against the file size
 * and the directory offset that the header step stored. Names come last, because duplicates and
 * the options entry can only be judged over the collected list. ReadEntryBytes checks nothing
 * itself, so callers look at runInsideFile first.
 */
#include "tools/mkdat/ArchiveInspector.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "archive/codec/DatCodec.h"
#include "archive/codec/DatFormat.h"
#include "rtl/Errors.h"
#include "tools/mkdat/EntryNames.h"
#include "tools/mkdat/OptionsResource.h"
#include "util/SafeEntryName.h"

namespace mkdat {

namespace {

// The first value a signed 32-bit integer cannot hold: 0x7FFFFFFF passes the checks below,
// 0x80000000 does not.
constexpr int64_t kTwoGiB = int64_t{1} << 31;

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

class Inspector {
 public:
  Inspector(rtl::TStream& file, ArchiveReport& report) : file_(file), report_(report) {}

  void Run() {
    report_.fileSize = file_.Size();
    // Returning here keeps an empty file at a warning; ReadHeader would report an error for it.
    if (report_.fileSize == 0) {
      Archive(Severity::Warning, 0,
              "the file is empty: the installer opens it as an archive without entries and "
              "without options");
      return;
    }
    if (!ReadHeader()) return;
    ReadDirectory();
    // Runs even when the directory broke off, so the names read up to that point are still
    // checked.
    CheckNames();
  }

 private:
  bool ReadHeader() {
    // A 9-byte file gives 9 here; the rest of the header array stays zero.
    const auto have = static_cast<size_t>(std::min<int64_t>(report_.fileSize, dat::kHeaderSize));
    uint8_t header[dat::kHeaderSize] = {};
    file_.SetPosition(0);
    file_.ReadBuffer(header, static_cast<int64_t>(have));
    if (const int at = dat::SignatureMismatchAt(header, have); at >= 0) {
      Archive(Severity::Error, at, "the signature is not \"BMA\"");
      return false;
    }
    if (have < static_cast<size_t>(dat::kHeaderSize)) {
      Archive(Severity::Error, 0,
              "the header is cut short: the file has " + std::to_string(report_.fileSize) +
                  " bytes, the header needs 15");
      return false;
    }
    // The high half is tested while the value is still unsigned, so the cast below cannot turn
    // negative. 0x100000020 is refused although its low half, 0x20, might be a usable offset.
    const uint64_t dir = dat::StoredDirOffset(header);
    const int at = dat::kDirOffsetAt;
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
    // An offset of exactly 15 passes: the directory may follow the header directly when no entry
    // has data.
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
    dat::DirectoryWalker walker(file_, report_.dirOffset, report_.fileSize);
    dat::DirectoryRecord record;
    for (int index = 0; !walker.AtEnd(); ++index) {
      ArchiveEntry e;
      e.index = index;
      const bool whole = walker.Next(record);
      e.recordOffset = record.at;
      // Index and offset are already set because the finding is built from them. The cut record is
      // not added to the entries, and directoryRead stays false.
      if (!whole) {
        Entry(Severity::Error, e,
              "the record is cut short: it needs " +
                  std::to_string(dat::kRecordFixedSize + record.nameLength) +
                  " bytes, the file ends after " + std::to_string(walker.End() - record.at));
        return;
      }
      e.name = std::string(record.name);
      e.size = record.fields.size;
      e.offset = record.fields.offset;
      e.flag = record.fields.flag;
      CheckEntry(e);
      // Entries with faults are kept too, marked by runInsideFile being false.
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
    // Both values come from unsigned 32-bit fields, so the 64-bit sum cannot overflow even when
    // one was refused above. The end is exclusive: offset 20 with size 5 gives 20..25.
    const int64_t end = e.offset + e.size;
    const std::string run = "its bytes " + std::to_string(e.offset) + ".." + std::to_string(end);
    // With a file of 100 bytes and the directory at 80, offset 70 with size 10 ends at 80 and
    // passes, while size 20 ends at 90 and reaches into the directory. An entry of size 0 only has
    // to start no later than byte 100.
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
    if (e.flag != 0 && !dat::IsScrambled(e.flag))
      Entry(Severity::Warning, e,
            "the scrambled flag is " + std::to_string(e.flag) + ", taken as not scrambled");
    e.runInsideFile = valid;
  }

  void CheckNames() {
    std::map<std::string, int> lastWithName;
    for (const ArchiveEntry& e : report_.entries) {
      const std::string shown = "\"" + Printable(e.name) + "\"";
      if (const uUtils::EntryNameCheck check = uUtils::CheckEntryName(e.name);
          check.fault != uUtils::EntryNameFault::None)
        Entry(
            Severity::Warning, e,
            "the installer does not write the unsafe name " + shown + ": " + DescribeFault(check));
      // Names are compared byte for byte, so a difference in case is no duplicate. If entries 0, 2
      // and 5 share a name, 2 is reported against 0 and 5 against 2.
      if (const auto it = lastWithName.find(e.name); it != lastWithName.end())
        Entry(Severity::Warning, e,
              "has the same name as entry " + std::to_string(it->second) + " " + shown +
                  "; looked up by name, the later one wins");
      lastWithName[e.name] = e.index;
    }
    // After a cut directory the options entry might lie in the unread part, so nothing is said
    // then.
    if (report_.directoryRead && !report_.HasOptions())
      Archive(Severity::Warning, -1,
              std::string("no entry is named ") + kOptionsName +
                  " in lower case: the installer will not find its options");
  }

  void Archive(Severity severity, int64_t at, const std::string& text) {
    report_.findings.push_back(Finding{severity, -1, at, text});
  }
  void Entry(Severity severity, const ArchiveEntry& e, const std::string& text) {
    // The place given is the directory record, not the entry's data.
    report_.findings.push_back(Finding{severity, e.index, e.recordOffset, text});
  }

  // Both are borrowed and must outlive the Inspector.
  rtl::TStream& file_;
  ArchiveReport& report_;
};

}  // namespace

bool ArchiveEntry::Scrambled() const { return dat::IsScrambled(flag); }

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
  dat::CopyRun(file, entry.offset, entry.size, entry.Scrambled(), sink);
}

bool ArchiveReport::HasOptions() const {
  // Looks only at the entries read so far, with an exact match of case.
  return std::any_of(entries.begin(), entries.end(),
                     [](const ArchiveEntry& e) { return e.name == kOptionsName; });
}

std::string Describe(const Finding& finding) {
  std::string where;
  // The index is tested first because entry findings carry an offset as well. Byte 0 is a real
  // place, so only -1 leaves the text without a prefix.
  if (finding.entryIndex >= 0)
    where = "entry " + std::to_string(finding.entryIndex) + " (record at byte " +
            std::to_string(finding.byteOffset) + "): ";
  else if (finding.byteOffset >= 0)
    where = "byte " + std::to_string(finding.byteOffset) + ": ";
  return where + finding.text;
}

}  // namespace mkdat
