/*
 * Compares an archive with a folder in both directions. The scanned files go into a map by stored
 * name, and the loop over the entries takes each matched file out of it, so what is left at the
 * end has no entry in the archive. Sizes are compared first, and bytes only when the sizes agree.
 * A difference is both counted and described by a finding.
 */
#include "tools/mkdat/FolderComparison.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "rtl/Errors.h"
#include "tools/mkdat/EntryNames.h"
#include "tools/mkdat/OptionsResource.h"
#include "tools/mkdat/Platform.h"

namespace mkdat {

namespace {

// Where the entry's bytes first differ from the file's, or -1 when they are the same. The
// sizes are equal.
int64_t FirstDifference(rtl::TStream& archive, const ArchiveEntry& entry, const std::string& path) {
  const std::unique_ptr<rtl::TStream> file = OpenInput(path);
  std::vector<uint8_t> mine;
  // Offset in the entry of the block in hand. A mismatch at index 5 of a block that starts at 4096
  // gives 4101.
  int64_t at = 0;
  int64_t differs = -1;
  ReadEntryBytes(archive, entry, [&](const uint8_t* bytes, size_t count) {
    // Blocks after the first difference are ignored, so the position found first stands.
    if (differs >= 0) return;
    mine.resize(count);
    if (file->Read(mine.data(), static_cast<int64_t>(count)) != static_cast<int64_t>(count)) {
      differs = at;  // the file became shorter since its size was taken
      return;
    }
    const auto pair = std::mismatch(bytes, bytes + count, mine.begin());
    if (pair.first != bytes + count) differs = at + (pair.first - bytes);
    at += static_cast<int64_t>(count);
  });
  return differs;
}

}  // namespace

FolderComparison CompareWithFolder(rtl::TStream& archive, const ArchiveReport& report,
                                   const std::string& folder, const ScanOptions& scan) {
  FolderComparison result;
  if (Inspect(folder, true).kind != NodeKind::Folder) {
    result.findings.push_back(Finding{Severity::Error, -1, -1, folder + ": not a folder"});
    return result;
  }
  const SourceTree tree = ScanSourceTree(folder, scan);
  for (const std::string& error : tree.errors) {
    result.findings.push_back(
        Finding{Severity::Error, -1, -1, "the folder holds what cannot be packed: " + error});
    ++result.missingFromArchive;
  }
  std::map<std::string, const SourceFile*> files;
  for (const SourceFile& f : tree.files) files[f.storedName] = &f;

  std::map<std::string, const ArchiveEntry*> last;  // the installed one of each name
  for (const ArchiveEntry& e : report.entries) last[e.name] = &e;
  for (const ArchiveEntry& e : report.entries) {
    // Compares addresses, not contents: of two entries named "a.txt" only the second is the one
    // the map points to, and the first is passed over.
    if (last[e.name] != &e || e.name == kOptionsName) continue;
    const auto found = files.find(e.name);
    const auto differ = [&](const std::string& text) {
      result.findings.push_back(Finding{Severity::Error, e.index, e.recordOffset, text});
    };
    if (found == files.end()) {
      differ("\"" + Printable(e.name) + "\" is not in " + folder);
      ++result.missingFromFolder;
      continue;
    }
    const SourceFile& file = *found->second;
    // Taken out before the checks below, so a file that differs, or whose entry has a broken run,
    // is not reported a second time as absent from the archive. The reference above stays valid
    // because it points into tree, not into the map.
    files.erase(found);
    if (!e.runInsideFile) continue;
    if (e.size != file.size) {
      differ("\"" + Printable(e.name) + "\" has " + std::to_string(e.size) + " bytes, " +
             file.diskPath + " has " + std::to_string(file.size));
      ++result.differing;
      continue;
    }
    try {
      if (const int64_t at = FirstDifference(archive, e, file.diskPath); at >= 0) {
        differ("\"" + Printable(e.name) + "\" differs from " + file.diskPath + " at byte " +
               std::to_string(at));
        ++result.differing;
      } else {
        ++result.same;
      }
    } catch (const rtl::Exception& ex) {
      differ("\"" + Printable(e.name) + "\" cannot be compared: " + ex.Message());
      ++result.differing;
    }
  }
  for (const auto& [name, file] : files) {
    result.findings.push_back(
        Finding{Severity::Error, -1, -1, file->diskPath + ": in the folder, not in the archive"});
    ++result.missingFromArchive;
  }
  return result;
}

}  // namespace mkdat
