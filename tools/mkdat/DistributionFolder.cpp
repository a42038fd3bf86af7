/*
 * Looks first at what stands at the path, then at each name directly in the folder, and returns
 * the first objection found. It only reads the disk.
 */
#include "tools/mkdat/DistributionFolder.h"

#include "tools/mkdat/Platform.h"

namespace mkdat {

namespace {

// Letter case counts: "a.dat" passes, "A.DAT" does not. The size test keeps the subtraction from
// wrapping around for names under four characters.
bool PartOfADistribution(const std::string& name) {
  const std::string dat = ".dat";
  return name == "Setup.exe" || name == "SHA256SUMS" ||
         (name.size() >= dat.size() &&
          name.compare(name.size() - dat.size(), dat.size(), dat) == 0);
}

}  // namespace

std::string WhyNotReplaceable(const std::string& path) {
  const std::string label = "OUT_DIR " + path;
  // False here keeps a link from passing as the folder it leads to.
  const NodeKind kind = Inspect(path, false).kind;
  if (kind == NodeKind::Missing) {
    const std::string parent = FolderOf(path);
    const NodeKind above = Inspect(parent, true).kind;
    return above == NodeKind::Folder || above == NodeKind::Missing
               ? ""
               : label + ": " + parent + " is not a folder";
  }
  if (kind != NodeKind::Folder) return label + " exists and is not a folder";
  for (const std::string& name : ListFolder(path)) {
    if (Inspect(JoinPath(path, name), false).kind != NodeKind::File || !PartOfADistribution(name))
      return label + " holds " + name +
             ", which is not part of a distribution (Setup.exe, *.dat, SHA256SUMS); give a new "
             "or empty folder";
  }
  return "";
}

}  // namespace mkdat
