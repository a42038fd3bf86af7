#include "tools/mkdat/Extractor.h"

#include <algorithm>
#include <memory>

#include "archive/DatFormat.h"
#include "archive/DatPack.h"
#include "rtl/Errors.h"
#include "tools/mkdat/ArchiveInspector.h"
#include "tools/mkdat/EntryNames.h"
#include "tools/mkdat/Platform.h"
#include "util/SafeEntryName.h"

namespace mkdat {

namespace {

std::vector<std::string> NativeParts(const std::string& ansiName) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : ansiName + '\\') {
    if (c != '\\' && c != '/') {
      part += c;
    } else if (!part.empty()) {
      parts.push_back(AnsiToNative(part));
      part.clear();
    }
  }
  return parts;
}

void CopyRun(rtl::TStream& archive, const ArchiveEntry& e, rtl::TStream& target) {
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(e.size, dat::kCopyChunkSize)));
  archive.SetPosition(e.offset);
  for (int64_t left = e.size; left > 0;) {
    const int64_t n = std::min<int64_t>(left, dat::kCopyChunkSize);
    archive.ReadBuffer(chunk.data(), n);
    if (e.Scrambled())
      std::for_each(chunk.begin(), chunk.begin() + n, [](uint8_t& b) { b ^= dat::kScrambleKey; });
    target.WriteBuffer(chunk.data(), n);
    left -= n;
  }
}

}  // namespace

ExtractResult ExtractArchive(const std::string& archivePath, const std::string& destDir,
                             std::vector<std::string>& warnings, std::vector<std::string>& errors) {
  ExtractResult result;
  std::unique_ptr<rtl::TStream> archive = OpenInput(archivePath);
  const ArchiveReport report = InspectArchive(*archive);
  if (!report.directoryRead) {
    for (const Finding& f : report.findings)
      if (f.severity == Severity::Error) errors.push_back(archivePath + ": " + Describe(f));
    if (errors.empty()) warnings.push_back(archivePath + ": the archive holds no entries");
    return result;
  }
  EnsureFolder(destDir);
  for (const ArchiveEntry& e : report.entries) {
    const std::string label = "entry " + std::to_string(e.index) + " \"" + Printable(e.name) + "\"";
    if (const EntryNameCheck check = CheckEntryName(e.name); check.fault != EntryNameFault::None) {
      warnings.push_back(label + ": unsafe name, skipped: " + DescribeFault(check));
      ++result.skipped;
      continue;
    }
    if (!e.runInsideFile) {
      errors.push_back(label + ": its size or offset is broken (see mkdat verify), skipped");
      ++result.skipped;
      continue;
    }
    try {
      std::unique_ptr<rtl::TStream> target = CreateFileBeneath(destDir, NativeParts(e.name));
      CopyRun(*archive, e, *target);
      ++result.written;
    } catch (const rtl::Exception& ex) {
      errors.push_back(label + ": " + ex.Message());
      ++result.skipped;
    }
  }
  return result;
}

}  // namespace mkdat
