/*
 * Checks which existing contents of an output folder WhyNotReplaceable accepts and which it
 * refuses, and the exact text of each refusal. Each case builds a real folder in its own TempTree,
 * asks once and compares the whole answer, where an empty string means the folder may be used.
 * Foreign rebuilds the expected message, so a change of its wording has to be made there as well.
 */
#include "tools/mkdat/DistributionFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/TempTree.h"

namespace {

namespace fs = std::filesystem;
using mkdat::WhyNotReplaceable;
using mkdat_test::TempTree;

std::string Foreign(const std::string& folder, const std::string& name) {
  return "OUT_DIR " + folder + " holds " + name +
         ", which is not part of a distribution (Setup.exe, *.dat, SHA256SUMS); give a new or "
         "empty folder";
}

TEST(DistributionFolder, OnlyAnEarlierDistributionIsReplaced) {
  struct Case {
    const char* what;
    std::vector<std::string> files;    // made in the folder "dist"
    std::vector<std::string> folders;  // made in it as well
    const char* foreign;               // the name refused, "" for none
  };
  for (const Case& c : {
           Case{"empty", {}, {}, ""},
           Case{"a distribution", {"Setup.exe", "SHA256SUMS", "Игра.dat", "old.dat"}, {}, ""},
           Case{"notes", {"Setup.exe", "notes.txt"}, {}, "notes.txt"},
           Case{"setup.exe in another case", {"setup.exe"}, {}, "setup.exe"},
           Case{"an archive in another case", {"a.DAT"}, {}, "a.DAT"},
           Case{"a folder named as an archive", {}, {"keep.dat"}, "keep.dat"},
       }) {
    TempTree t;
    const std::string dist = t.MakeFolder("dist");
    for (const std::string& f : c.files) t.Write("dist/" + f, "x");
    for (const std::string& f : c.folders) t.MakeFolder("dist/" + f);
    // The first character of foreign decides: "" expects acceptance, while "notes.txt" expects the
    // full message naming that file.
    EXPECT_EQ(WhyNotReplaceable(dist), *c.foreign ? Foreign(dist, c.foreign) : "") << c.what;
  }
}

TEST(DistributionFolder, LinksFilesAndMissingFolders) {
  TempTree t;
  t.Write("elsewhere/Setup.exe", "x");
  const std::string dist = t.MakeFolder("dist");
  // The link bears an accepted name and leads to a plain file, so a check by name, or one that
  // follows links, would let it pass.
  fs::create_symlink(t.Path("elsewhere/Setup.exe"), t.Path("dist/Setup.exe"));
  EXPECT_EQ(WhyNotReplaceable(dist), Foreign(dist, "Setup.exe")) << "a link in it";
  fs::create_symlink(t.Path("elsewhere"), t.Path("linked"));
  EXPECT_EQ(WhyNotReplaceable(t.Path("linked")),
            "OUT_DIR " + t.Path("linked") + " exists and is not a folder");
  const std::string file = t.Write("file", "x");
  EXPECT_EQ(WhyNotReplaceable(file), "OUT_DIR " + file + " exists and is not a folder");
  EXPECT_EQ(WhyNotReplaceable(t.Path("new")), "") << "missing";
  EXPECT_EQ(WhyNotReplaceable(t.Path("new/deeper/dist")), "") << "missing with its parents";
  // The message names the ancestor that blocks the path, not just the folder asked for.
  EXPECT_EQ(WhyNotReplaceable(t.Path("file/dist")),
            "OUT_DIR " + t.Path("file/dist") + ": " + file + " is not a folder");
}

}  // namespace
