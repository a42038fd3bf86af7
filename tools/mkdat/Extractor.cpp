/*
 * Inspects the archive once, then walks the reported entries in directory order, so that each one
 * ends up counted as written or skipped. The EntryWriter bound to the destination turns a stored
 * name into an open target, and CopyRun fills it from the archive stream. A fault in one entry
 * becomes a message and the loop goes on, while a failure to open the archive or to make the
 * folder passes to the caller as an exception.
 */
#include "tools/mkdat/Extractor.h"

#include <memory>

#include "archive/codec/DatCodec.h"
#include "rtl/Errors.h"
#include "tools/mkdat/ArchiveInspector.h"
#include "tools/mkdat/EntryNames.h"
#include "tools/mkdat/Platform.h"
#include "util/SafeEntryName.h"

namespace mkdat {

ExtractResult ExtractArchive(const std::string& archivePath, const std::string& destDir,
                             std::vector<std::string>& warnings, std::vector<std::string>& errors) {
  ExtractResult result;
  std::unique_ptr<rtl::TStream> archive = OpenInput(archivePath);
  const ArchiveReport report = InspectArchive(*archive);
  // A directory cut short still gives the records read before the cut: they are written,
  // and the cut is an error, as tar recovers what it can of a truncated archive.
  if (!report.directoryRead) {
    for (const Finding& f : report.findings)
      if (f.severity == Severity::Error) errors.push_back(archivePath + ": " + Describe(f));
    if (errors.empty()) warnings.push_back(archivePath + ": the archive holds no entries");
    if (report.entries.empty()) return result;
    const size_t n = report.entries.size();
    warnings.push_back(archivePath + ": the directory is cut: extracting the " +
                       (n == 1 ? std::string("entry") : std::to_string(n) + " entries") +
                       " read before the cut");
  }
  EnsureFolder(destDir);
  EntryWriter writer(destDir);
  for (const ArchiveEntry& e : report.entries) {
    const std::string label = "entry " + std::to_string(e.index) + " \"" + Printable(e.name) + "\"";
    // Checked before the run, so an entry with both an unsafe name and a broken run gives one
    // warning and no error.
    if (const uUtils::EntryNameCheck check = uUtils::CheckEntryName(e.name);
        check.fault != uUtils::EntryNameFault::None) {
      warnings.push_back(label + ": unsafe name, skipped: " + DescribeFault(check));
      ++result.skipped;
      continue;
    }
    if (!e.runInsideFile) {
      errors.push_back(label + ": its size or offset is broken (see mkdat verify), skipped");
      ++result.skipped;
      continue;
    }
    // The target lives inside the try and is released before the next entry starts. An entry
    // counts as written once CopyRun has returned.
    try {
      std::unique_ptr<rtl::TStream> target = writer.Create(e.name);
      dat::CopyRun(*archive, e.offset, e.size, e.Scrambled(), *target);
      ++result.written;
    } catch (const rtl::Exception& ex) {
      errors.push_back(label + ": " + ex.Message());
      ++result.skipped;
    }
  }
  return result;
}

}  // namespace mkdat
