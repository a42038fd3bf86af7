/*
 * Runs uUtils::ListFiles against real files in a temporary folder that is new for each test. The
 * tests fill the folder, call ListFiles with a mask, then check two results apart: the returned
 * bool and the paths added to the caller's list. The bool answers whether the mask met anything at
 * all, folders included, while the list takes files only, so true with an empty list is a valid
 * outcome.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rtl/FileRoutines.h"
#include "tests/unit/support/TestSupport.h"
#include "util/uUtils.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteBytes;

class ListFilesTest : public ::testing::Test {
 protected:
  // Works on its own vector, so the list under test keeps its order. Sorting frees the tests from
  // the order in which the file system reports names.
  std::vector<std::string> Sorted(const rtl::TStringList& list) {
    std::vector<std::string> items = list.Items();
    std::sort(items.begin(), items.end());
    return items;
  }
  TempDir dir_;
};

TEST_F(ListFilesTest, AppendsFullPathsOfMatchingFilesAndSkipsFolders) {
  WriteBytes(dir_.File("b.dat"), "");
  WriteBytes(dir_.File("a.dat"), "");
  WriteBytes(dir_.File("notes.txt"), "");
  // This name fits the mask too, so only the check for folders can keep it out of the list.
  ASSERT_TRUE(rtl::ForceDirectories(dir_.File("folder.dat")));
  rtl::TStringList list;
  // An item from before the call shows that ListFiles appends and does not clear.
  list.Add("kept");
  EXPECT_TRUE(uUtils::ListFiles(dir_.Path(), "*.dat", list));
  EXPECT_EQ(Sorted(list),
            (std::vector<std::string>{dir_.File("a.dat"), dir_.File("b.dat"), "kept"}));
}

TEST_F(ListFilesTest, AddsTheBackslashAndTakesEmptyMaskAsEverything) {
  WriteBytes(dir_.File("x.txt"), "");
  // A name without a dot shows that the empty mask asks for no extension.
  WriteBytes(dir_.File("noext"), "");
  rtl::TStringList list;
  EXPECT_TRUE(uUtils::ListFiles(uUtils::ExcludeBackslash(dir_.Path()), "", list));
  EXPECT_EQ(Sorted(list), (std::vector<std::string>{dir_.File("noext"), dir_.File("x.txt")}));
}

TEST_F(ListFilesTest, FolderOfOnlySubFoldersIsTrueWithNothingAppended) {
  ASSERT_TRUE(rtl::ForceDirectories(dir_.File("one")));
  ASSERT_TRUE(rtl::ForceDirectories(dir_.File("two")));
  rtl::TStringList list;
  EXPECT_TRUE(uUtils::ListFiles(dir_.Path(), "*.*", list));
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ListFilesTest, NoMatchIsFalseWithNothingAppended) {
  WriteBytes(dir_.File("readme.txt"), "");
  rtl::TStringList list;
  EXPECT_FALSE(uUtils::ListFiles(dir_.Path(), "*.dat", list));
  // A missing folder gives the same false as a folder without a match, and no exception.
  EXPECT_FALSE(uUtils::ListFiles(dir_.File("missing"), "*.*", list));
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
