/*
 * Turns a folder on disk into the sorted list of files to pack, collecting problems instead of
 * stopping at the first. Walk lists a folder, Visit decides on one name, and VisitFolder calls
 * Walk again for a folder, all adding to the one SourceTree. The counts they return tell a folder
 * with contents from an empty one. Sorting and the letter-case warnings follow the walk because
 * they need the complete list. The identity stored with a file during the scan is handed on when
 * OpenSourceFile opens it.
 */
#include "tools/mkdat/SourceTree.h"

#include <algorithm>
#include <utility>

#include "archive/codec/DatFormat.h"
#include "rtl/Errors.h"
#include "rtl/TextRoutines.h"
#include "tools/mkdat/EntryNames.h"
#include "tools/mkdat/Platform.h"

namespace mkdat {

namespace {

// Folds only A to Z, whatever the locale; other bytes must be equal.
bool SameAsciiTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// Keeps references to the options and the tree, so both must outlive it.
class TreeWalker {
 public:
  TreeWalker(const std::string& root, const ScanOptions& options, SourceTree& tree)
      : root_(root), canonicalRoot_(CanonicalPath(root)), options_(options), tree_(tree) {}

  void Run() {
    const NodeInfo top = Inspect(root_, true);
    if (top.kind != NodeKind::Folder || canonicalRoot_.empty()) {
      tree_.errors.push_back(root_ + ": not a folder");
      return;
    }
    // The root joins the chain first, so that a link back to the root itself is found to be a
    // cycle.
    chain_.emplace_back(top.device, top.inode);
    // A root that cannot be listed counts as 1, so it is not also reported as having no files.
    if (Walk(root_, "", "") == 0) tree_.errors.push_back(root_ + ": there are no files to pack");
  }

 private:
  // Returns how many files (or problems) the folder holds beneath it.
  // relativePrefix: the folder's native path relative to the root, "/"-separated.
  size_t Walk(const std::string& folder, const std::string& storedPrefix,
              const std::string& relativePrefix) {
    std::vector<std::string> names;
    try {
      names = ListFolder(folder);
    } catch (const rtl::Exception& e) {
      tree_.errors.push_back(e.Message());
      return 1;
    }
    std::sort(names.begin(), names.end());  // messages in a stable order
    size_t found = 0;
    // Folders directly inside this one that turned out empty. If a holds only b, and b holds
    // nothing, the walk of a returns 0 and drops its list with b in it; a then goes into its
    // parent's list.
    std::vector<std::string> emptyFolders;
    for (const std::string& name : names) {
      const std::string relative = relativePrefix.empty() ? name : relativePrefix + "/" + name;
      // Tested before Visit, so an excluded name is never checked for problems. It adds nothing to
      // found: a folder holding only excluded names counts as empty.
      if (options_.excludes.Excludes(name, relative)) {
        ++tree_.excluded;
        continue;
      }
      found += Visit(JoinPath(folder, name), name, storedPrefix, relative, emptyFolders);
    }
    // An empty folder inside an empty folder is named by its topmost empty ancestor only.
    if (found > 0) {
      for (const std::string& path : emptyFolders)
        tree_.warnings.push_back(
            path + ": folder without files, left out (the archive stores files only)");
    }
    return found;
  }

  size_t Visit(const std::string& path, const std::string& name, const std::string& storedPrefix,
               const std::string& relative, std::vector<std::string>& emptyFolders) {
    NodeInfo info = Inspect(path, false);
    std::string openPath = path;
    if (info.kind == NodeKind::Symlink) {
      const std::string target = CanonicalPath(path);
      if (target.empty()) return Problem(path, "symbolic link that leads nowhere");
      // A link to the root itself passes this test and is left for VisitFolder to refuse as a
      // cycle.
      if (!options_.followOutsideLinks && target != canonicalRoot_ &&
          !IsInsideFolder(canonicalRoot_, target))
        return Problem(path, "symbolic link to " + target +
                                 ", outside the source folder (only links to files and folders "
                                 "inside it are followed, unless --follow-outside-links)");
      // From here on info describes what the link leads to, while path keeps the link's own place
      // for messages and name supplies the stored name.
      info = Inspect(path, true);
      openPath = target;
    }
    if (info.kind == NodeKind::Missing) return Problem(path, "vanished while the folder was read");
    if (info.kind == NodeKind::Special)
      return Problem(path, "a device, socket or FIFO; only files and folders can be packed");

    std::string ansi;
    if (!NativeToAnsi(name, ansi)) return Problem(path, "the name's " + WhyNotCp1251(name));
    // Checking the single part here reports a bad folder name once, at the folder, and not again
    // for the files beneath it.
    if (const std::string why = ProblemWithPart(ansi); !why.empty()) return Problem(path, why);
    const std::string stored = storedPrefix.empty() ? ansi : storedPrefix + "\\" + ansi;

    if (info.kind == NodeKind::Folder)
      return VisitFolder(path, stored, relative, info, emptyFolders);

    // Only a file directly in the root can be the options file. It is kept apart from tree_.files
    // and stored under the spelling of kOptionsName. Where the disk allows two spellings side by
    // side, the first in sorted order is taken and the next is an error.
    if (storedPrefix.empty() && SameAsciiTextIgnoringCase(name, kOptionsName)) {
      if (tree_.optionsFile)
        return Problem(path, "a second options file (also " + tree_.optionsFile->diskPath + ")");
      if (const std::string why = ReadProblem(path); !why.empty())
        return Problem(path, "cannot be read: " + why);
      tree_.optionsFile = SourceFile{kOptionsName, path, info.size, openPath, info};
      return 1;
    }
    if (const std::string why = ProblemWithEntryName(stored); !why.empty())
      return Problem(path, why);
    if (const std::string why = ReadProblem(path); !why.empty())
      return Problem(path, "cannot be read: " + why);
    tree_.files.push_back(SourceFile{stored, path, info.size, openPath, info});
    return 1;
  }

  size_t VisitFolder(const std::string& path, const std::string& stored,
                     const std::string& relative, const NodeInfo& info,
                     std::vector<std::string>& emptyFolders) {
    const std::pair<uint64_t, uint64_t> id(info.device, info.inode);
    // Only the ancestors of the current folder are compared, by device and inode, because a link
    // reaches the same folder under another path. Two links side by side to one folder are no
    // cycle, and both are walked.
    if (std::find(chain_.begin(), chain_.end(), id) != chain_.end())
      return Problem(path, "symbolic link back into a folder that contains it (a cycle)");
    // Every name beneath needs at least a backslash and one more byte.
    if (stored.size() + 2 > static_cast<size_t>(dat::kMaxNameLength))
      return Problem(path,
                     "the names beneath this folder would be longer than the archive "
                     "format's 255 bytes");
    // The push and the pop must enclose the walk, or a folder already left would be mistaken for
    // an ancestor.
    chain_.push_back(id);
    const size_t found = Walk(path, stored, relative);
    chain_.pop_back();
    if (found == 0) emptyFolders.push_back(path);
    return found;
  }

  // Returns 1 so that a caller can return it directly: a name with a problem counts as found, and
  // its folder is not called empty as well.
  size_t Problem(const std::string& path, const std::string& why) {
    tree_.errors.push_back(path + ": " + why);
    return 1;
  }

  std::string root_;
  std::string canonicalRoot_;
  const ScanOptions& options_;
  SourceTree& tree_;
  std::vector<std::pair<uint64_t, uint64_t>> chain_;  // folders from the root to the current one
};

// Windows folds letter case: of two names that differ only in case, the later entry replaces
// the earlier one when installed. Allowed (the archive is sound), but worth a warning.
void WarnOfCaseCollisions(SourceTree& tree) {
  // Pairs of folded name and index into tree.files. Equal names end up next to each other, ordered
  // by index, so the later entry is the one said to replace the earlier. With A.txt at 0 and a.txt
  // at 1, a.txt replaces A.txt. This relies on tree.files being sorted already.
  std::vector<std::pair<std::string, size_t>> folded;
  folded.reserve(tree.files.size());
  for (size_t i = 0; i < tree.files.size(); ++i)
    folded.emplace_back(rtl::AnsiLowerCase(tree.files[i].storedName), i);
  std::sort(folded.begin(), folded.end());
  for (size_t i = 1; i < folded.size(); ++i) {
    if (folded[i].first == folded[i - 1].first)
      tree.warnings.push_back(
          tree.files[folded[i].second].diskPath + ": installed on Windows, it replaces " +
          tree.files[folded[i - 1].second].diskPath + " (their names differ only in letter case)");
  }
}

}  // namespace

std::unique_ptr<rtl::TStream> OpenSourceFile(const SourceFile& file) {
  return OpenScannedFile(file.openPath, file.scanned, file.diskPath);
}

SourceTree ScanSourceTree(const std::string& root, const ScanOptions& options) {
  SourceTree tree;
  TreeWalker(root, options, tree).Run();
  // Compares bytes as unsigned values, so the order depends on neither the locale nor the order in
  // which the disk lists names.
  std::sort(tree.files.begin(), tree.files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.storedName < b.storedName; });
  WarnOfCaseCollisions(tree);
  return tree;
}

SourceTree ScanSourceTree(const std::string& root, bool followOutsideLinks) {
  ScanOptions options;
  options.followOutsideLinks = followOutsideLinks;
  return ScanSourceTree(root, options);
}

}  // namespace mkdat
