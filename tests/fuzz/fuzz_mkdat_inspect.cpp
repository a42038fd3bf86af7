// Fuzzes mkdat's own archive parser (the ground of `mkdat verify` and `mkdat list`): any bytes
// as an archive. Checks what the report promises and that it agrees with the installer's
// reader wherever both accept the same directory, then runs the two commands on the file.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "archive/reader/DatPack.h"
#include "rtl/Errors.h"
#include "rtl/Streams.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/mkdat/ArchiveInspector.h"
#include "tools/mkdat/Cli.h"
#include "tools/mkdat/TableCheck.h"

namespace {

constexpr int64_t kTwoGiB = int64_t{1} << 31;
constexpr int64_t kHeaderSize = 15;
constexpr int64_t kRecordFixedSize = 10;

void Check(bool condition) {
  if (!condition) std::abort();
}

uint64_t DirOffsetField(const uint8_t* data, size_t size) {
  uint64_t value = 0;
  if (size < static_cast<size_t>(kHeaderSize)) return 0;
  for (int i = 14; i >= 7; --i) value = (value << 8) | data[i];
  return value;
}

// The report's own promises: records tile the directory, flags match the values.
void CheckReport(const mkdat::ArchiveReport& report, size_t size) {
  Check(report.fileSize == static_cast<int64_t>(size));
  int64_t next = report.dirOffset;
  for (size_t i = 0; i < report.entries.size(); ++i) {
    const mkdat::ArchiveEntry& e = report.entries[i];
    Check(e.index == static_cast<int>(i));
    Check(e.recordOffset == next);
    next += kRecordFixedSize + static_cast<int64_t>(e.name.size());
    Check(e.name.size() <= 255);
    if (e.runInsideFile)
      Check(e.size < kTwoGiB && e.offset < kTwoGiB && e.offset + e.size <= report.fileSize);
    else
      Check(report.HasErrors());
  }
  if (report.directoryRead)
    Check(next == report.fileSize);
  else
    Check(report.HasErrors() || report.fileSize == 0);
  for (const mkdat::Finding& f : report.findings) {
    Check(!f.text.empty() && !mkdat::Describe(f).empty());
    Check(f.entryIndex < static_cast<int>(report.entries.size()) + 1);
  }
}

// Where mkdat reads a complete directory, the installer's reader must read the same records;
// where the installer reads one from a plain header (high half zero, offset past the header),
// so must mkdat.
void CompareWithInstaller(const mkdat::ArchiveReport& report, const uint8_t* data, size_t size) {
  bool opened = false;
  try {
    dat::OpenArchive(fuzz_support::InputPath());
    opened = true;
  } catch (const rtl::Exception&) {
  }
  const uint64_t dir = DirOffsetField(data, size);
  const bool plainHeader =
      size > 0 && dir >= static_cast<uint64_t>(kHeaderSize) && dir < static_cast<uint64_t>(kTwoGiB);
  if (report.directoryRead && size > 0) {
    Check(opened && dat::DatPack.Count == static_cast<int32_t>(report.entries.size()));
    for (int i = 0; i < dat::DatPack.Count; ++i) {
      const dat::TData& d = dat::EntryAt(i);
      const mkdat::ArchiveEntry& e = report.entries[static_cast<size_t>(i)];
      Check(d.Name == e.name && static_cast<uint32_t>(d.Size) == static_cast<uint64_t>(e.size) &&
            static_cast<uint32_t>(d.Offset) == static_cast<uint64_t>(e.offset) &&
            d.Scrambled == e.flag);
    }
  } else if (opened && plainHeader) {
    Check(false);
  }
  dat::CloseArchive();
}

size_t Lines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Whether the digest table's check, which verify adds to the report's, finds an error.
bool TableHasErrors(rtl::TStream& file, const mkdat::ArchiveReport& report) {
  for (const mkdat::Finding& f : mkdat::CheckDigestTable(file, report).findings)
    if (f.severity == mkdat::Severity::Error) return true;
  return false;
}

void RunCommands(const mkdat::ArchiveReport& report, bool tableErrors) {
  std::string path = fuzz_support::InputPath();
  for (char& c : path) c = c == '\\' ? '/' : c;
  std::ostringstream listOut, listErr, verifyOut, verifyErr;
  const int listed = mkdat::RunMkdat({"list", path}, listOut, listErr);
  Check(Lines(listOut.str()) == report.entries.size());
  Check((listed == 0) == !report.HasErrors());
  const int verified = mkdat::RunMkdat({"verify", path}, verifyOut, verifyErr);
  Check((verified == 0) == !(report.HasErrors() || tableErrors));
  Check(verified == 0 ? Lines(verifyOut.str()) == 1 : verifyOut.str().empty());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtl::TMemoryStream memory;
  memory.WriteBuffer(data, static_cast<int64_t>(size));
  const mkdat::ArchiveReport report = mkdat::InspectArchive(memory);
  CheckReport(report, size);
  fuzz_support::WriteInput(data, size);
  CompareWithInstaller(report, data, size);
  RunCommands(report, TableHasErrors(memory, report));
  return 0;
}
