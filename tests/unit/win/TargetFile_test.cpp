// The link-safe creation of an installation run's files and folders, on the Windows side:
// what may be replaced, what is refused with "Cannot create file", and that a refused file
// leaves the file it names as it was.
#include "installer/TargetFile.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "installer/TargetFolders.h"
#include "rtl/Errors.h"
#include "rtl/FileRoutines.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

enum class Existing { None, PlainFile, Folder, ReadOnly, Hidden, SecondNameOfAFile };

struct ExistingCase {
  const char* label;
  Existing existing;
  bool replaced;  // else refused, the existing file unchanged
};

void PrintTo(const ExistingCase& c, std::ostream* os) { *os << c.label; }

class TargetFileTest : public ::testing::TestWithParam<ExistingCase> {
 protected:
  ~TargetFileTest() override { SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_NORMAL); }
  TempDir dir_;
  std::string root_ = dir_.File("root\\");
  std::string target_ = root_ + "game.exe";
  std::string outside_ = dir_.File("outside.txt");
};

TEST_P(TargetFileTest, ReplacesOnlyAPlainFileWithOneName) {
  const ExistingCase& c = GetParam();
  ASSERT_TRUE(rtl::ForceDirectories(root_));
  WriteBytes(outside_, "outside");
  switch (c.existing) {
    case Existing::None:
      break;
    case Existing::PlainFile:
      WriteBytes(target_, "old");
      break;
    case Existing::Folder:
      ASSERT_TRUE(CreateDirectoryA(target_.c_str(), nullptr));
      break;
    case Existing::ReadOnly:
    case Existing::Hidden:
      WriteBytes(target_, "old");
      ASSERT_TRUE(SetFileAttributesA(target_.c_str(), c.existing == Existing::ReadOnly
                                                          ? FILE_ATTRIBUTE_READONLY
                                                          : FILE_ATTRIBUTE_HIDDEN));
      break;
    case Existing::SecondNameOfAFile:
      ASSERT_TRUE(CreateHardLinkA(target_.c_str(), outside_.c_str(), nullptr));
      break;
  }
  const installer::InstallRoot root(root_);
  if (c.replaced) {
    {
      const auto file = installer::CreateTargetFile(target_, root);
      file->WriteBuffer("new", 3);
    }
    EXPECT_EQ(ReadBytes(target_), "new");
  } else {
    try {
      installer::CreateTargetFile(target_, root);
      ADD_FAILURE() << "created";
    } catch (const rtl::EFCreateError& e) {
      EXPECT_EQ(e.Message(), "Cannot create file " + target_);
    }
    if (c.existing != Existing::Folder) {
      SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_NORMAL);
      EXPECT_EQ(ReadBytes(target_), c.existing == Existing::SecondNameOfAFile ? "outside" : "old");
    }
  }
  EXPECT_EQ(ReadBytes(outside_), "outside");
}

INSTANTIATE_TEST_SUITE_P(Existing, TargetFileTest,
                         ::testing::Values(ExistingCase{"NewName", Existing::None, true},
                                           ExistingCase{"PlainFile", Existing::PlainFile, true},
                                           ExistingCase{"Folder", Existing::Folder, false},
                                           ExistingCase{"ReadOnly", Existing::ReadOnly, false},
                                           ExistingCase{"Hidden", Existing::Hidden, false},
                                           ExistingCase{"HardLink", Existing::SecondNameOfAFile,
                                                        false}),
                         [](const auto& info) { return std::string(info.param.label); });

// A file that ends up outside the folder it was meant for (a folder on its way swapped for a
// link) is refused once open, and removed through its handle: nothing stays behind.
TEST(TargetFile, ANewFileOutsideTheInstallFolderIsRefusedAndRemoved) {
  TempDir dir;
  ASSERT_TRUE(rtl::ForceDirectories(dir.File("root")));
  ASSERT_TRUE(rtl::ForceDirectories(dir.File("elsewhere")));
  const installer::InstallRoot root(dir.File("root\\"));
  const std::string target = dir.File("elsewhere\\game.exe");
  EXPECT_THROW(installer::CreateTargetFile(target, root), rtl::EFCreateError);
  EXPECT_FALSE(rtl::FileExists(target));
  // A name in a folder that does not resolve to the root's either: a sibling sharing its prefix.
  ASSERT_TRUE(rtl::ForceDirectories(dir.File("rootX")));
  EXPECT_THROW(installer::CreateTargetFile(dir.File("rootX\\a"), root), rtl::EFCreateError);
  EXPECT_FALSE(rtl::FileExists(dir.File("rootX\\a")));
}

TEST(TargetFolders, MakesMissingFoldersOnceAndStopsAtAFile) {
  TempDir dir;
  const std::string root = dir.File("root\\");
  ASSERT_TRUE(rtl::ForceDirectories(root));
  installer::TargetFolders folders(root);
  EXPECT_TRUE(folders.Prepare(root + "a\\b\\c\\file.txt"));
  EXPECT_TRUE(rtl::DirectoryExists(root + "a\\b\\c"));
  EXPECT_TRUE(folders.Prepare(root + "d\\\\e\\file.txt"));  // a doubled separator adds no level
  EXPECT_TRUE(rtl::DirectoryExists(root + "d\\e"));
  // A folder removed after it was made is not looked at again in the same run.
  ASSERT_TRUE(RemoveDirectoryA((root + "a\\b\\c").c_str()));
  EXPECT_TRUE(folders.Prepare(root + "a\\b\\c\\other.txt"));
  EXPECT_FALSE(rtl::DirectoryExists(root + "a\\b\\c"));
  // Only backslashes end a folder that is made; a missing part before a slash is not made.
  EXPECT_TRUE(folders.Prepare(root + "s/t\\file.txt"));
  EXPECT_FALSE(rtl::DirectoryExists(root + "s"));
  // A file where a folder should be ends the walk; the file's creation reports it.
  WriteBytes(root + "f", "x");
  EXPECT_TRUE(folders.Prepare(root + "f\\g\\file.txt"));
  EXPECT_FALSE(rtl::DirectoryExists(root + "f\\g"));
}

}  // namespace
