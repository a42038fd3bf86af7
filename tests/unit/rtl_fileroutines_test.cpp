#include <gtest/gtest.h>

#include "rtl/Errors.h"
#include "rtl/FileRoutines.h"
#include "tests/support/CaseName.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using testing_support::ExpectThrowsWithMessage;
using testing_support::TempDir;
using testing_support::WriteBytes;

struct PathCase {
  const char* path;
  const char* dir;     // ExtractFileDir
  const char* folder;  // ExtractFilePath
  const char* name;    // ExtractFileName
  const char* noExt;   // RemoveFileExt
};

std::ostream& operator<<(std::ostream& os, const PathCase& c) {
  os << ::testing::PrintToString(std::string(c.path));
  return os;
}

class PathSplitTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathSplitTest, SplitsAtTheLastBackslashOrColon) {
  const PathCase& c = GetParam();
  EXPECT_EQ(rtl::ExtractFileDir(c.path), c.dir);
  EXPECT_EQ(rtl::ExtractFilePath(c.path), c.folder);
  EXPECT_EQ(rtl::ExtractFileName(c.path), c.name);
  EXPECT_EQ(rtl::RemoveFileExt(c.path), c.noExt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathSplitTest,
    ::testing::Values(
        PathCase{"C:\\A\\B", "C:\\A", "C:\\A\\", "B", "C:\\A\\B"},
        PathCase{"C:\\A", "C:\\", "C:\\", "A", "C:\\A"},
        PathCase{"C:\\", "C:\\", "C:\\", "", "C:\\"}, PathCase{"C:", "C:", "C:", "", "C:"},
        PathCase{"\\A", "\\", "\\", "A", "\\A"}, PathCase{"game.dat", "", "", "game.dat", "game"},
        PathCase{"D:\\Distr\\game.dat", "D:\\Distr", "D:\\Distr\\", "game.dat", "D:\\Distr\\game"},
        PathCase{"C:\\a.b\\file", "C:\\a.b", "C:\\a.b\\", "file", "C:\\a.b\\file"},
        PathCase{"C:x.tar.gz", "C:", "C:", "x.tar.gz", "C:x.tar"},
        PathCase{"\\\\server\\share", "\\\\server", "\\\\server\\", "share", "\\\\server\\share"},
        PathCase{"C:\\A\\\\B", "C:\\A\\\\", "C:\\A\\\\", "B", "C:\\A\\\\B"}),
    test_names::PlainOf(&PathCase::path));

class FileSystemTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(FileSystemTest, ExistenceTellsFilesFromFolders) {
  WriteBytes(dir_.File("f.txt"), "x");
  EXPECT_TRUE(rtl::FileExists(dir_.File("f.txt")));
  EXPECT_FALSE(rtl::DirectoryExists(dir_.File("f.txt")));
  EXPECT_TRUE(rtl::DirectoryExists(dir_.Path()));
  EXPECT_FALSE(rtl::FileExists(dir_.Path()));
  EXPECT_FALSE(rtl::FileExists(dir_.File("none")));
  EXPECT_FALSE(rtl::DirectoryExists(dir_.File("none")));
}

TEST_F(FileSystemTest, ForceDirectoriesCreatesEveryMissingLevel) {
  const std::string deep = dir_.File("a\\b\\c\\");
  EXPECT_TRUE(rtl::ForceDirectories(deep));
  EXPECT_TRUE(rtl::DirectoryExists(dir_.File("a\\b\\c")));
  EXPECT_TRUE(rtl::ForceDirectories(deep));  // existing: true again
}

TEST_F(FileSystemTest, ForceDirectoriesFailsBelowAFile) {
  WriteBytes(dir_.File("file"), "x");
  EXPECT_FALSE(rtl::ForceDirectories(dir_.File("file\\sub")));
  EXPECT_FALSE(rtl::DirectoryExists(dir_.File("file\\sub")));
}

TEST(ForceDirectories, EmptyPathIsAnError) {
  ExpectThrowsWithMessage<rtl::EInOutError>([] { rtl::ForceDirectories(""); },
                                            "Unable to create directory");
}

TEST(ForceDirectories, ShortPathsAndDriveLevelsCountAsDone) {
  EXPECT_TRUE(rtl::ForceDirectories("C:"));
  EXPECT_TRUE(rtl::ForceDirectories("C:\\"));
  EXPECT_TRUE(rtl::ForceDirectories("\\"));
}

TEST(ForceDirectories, BadDriveTerminatesWithTheResultOfItsLastLevel) {
  // The level abc: is done at once; creating abc:\folder itself decides, and it fails.
  EXPECT_FALSE(rtl::ForceDirectories("abc:\\folder"));
}

}  // namespace
