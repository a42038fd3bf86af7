// The one way from an entry name to a new file, on the Windows side: what may be replaced,
// what is refused with "Cannot create file", how folders are made and entered, and that a
// file made can be removed again through its handle.
#include "installer/InstallFolder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "rtl/Errors.h"
#include "rtl/FileRoutines.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using testing_support::ExpectThrowsWithMessage;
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

class InstallFolderTest : public ::testing::TestWithParam<ExistingCase> {
 protected:
  ~InstallFolderTest() override { SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_NORMAL); }
  TempDir dir_;
  std::string root_ = dir_.File("root\\");
  std::string target_ = root_ + "game.exe";
  std::string outside_ = dir_.File("outside.txt");
};

TEST_P(InstallFolderTest, ReplacesOnlyAPlainFileWithOneName) {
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
  installer::InstallFolder folder(root_);
  ASSERT_TRUE(folder.OpenOrMake());
  if (c.replaced) {
    {
      const auto file = folder.Create("game.exe");
      file->WriteBuffer("new", 3);
    }
    EXPECT_EQ(ReadBytes(target_), "new");
  } else {
    ExpectThrowsWithMessage<rtl::EFCreateError>([&] { folder.Create("game.exe"); },
                                                "Cannot create file " + target_);
    if (c.existing != Existing::Folder) {
      SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_NORMAL);
      EXPECT_EQ(ReadBytes(target_), c.existing == Existing::SecondNameOfAFile ? "outside" : "old");
    }
  }
  EXPECT_EQ(ReadBytes(outside_), "outside");
}

INSTANTIATE_TEST_SUITE_P(Existing, InstallFolderTest,
                         ::testing::Values(ExistingCase{"NewName", Existing::None, true},
                                           ExistingCase{"PlainFile", Existing::PlainFile, true},
                                           ExistingCase{"Folder", Existing::Folder, false},
                                           ExistingCase{"ReadOnly", Existing::ReadOnly, false},
                                           ExistingCase{"Hidden", Existing::Hidden, false},
                                           ExistingCase{"HardLink", Existing::SecondNameOfAFile,
                                                        false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(InstallFolder, MakesMissingFoldersOnceBeforeBackslashesOnly) {
  TempDir dir;
  const std::string root = dir.File("root\\");
  ASSERT_TRUE(rtl::ForceDirectories(root));
  installer::InstallFolder folder(root);
  ASSERT_TRUE(folder.OpenOrMake());
  folder.Create("a\\b\\c\\file.txt");
  EXPECT_TRUE(rtl::FileExists(root + "a\\b\\c\\file.txt"));
  folder.Create("d\\\\e\\file.txt");  // a doubled separator adds no level
  EXPECT_TRUE(rtl::FileExists(root + "d\\e\\file.txt"));
  // Only backslashes end a folder that is made; a missing part before a slash is not made.
  ExpectThrowsWithMessage<rtl::EFCreateError>([&] { folder.Create("s/t\\file.txt"); },
                                              "Cannot create file " + root + "s/t\\file.txt");
  EXPECT_FALSE(rtl::DirectoryExists(root + "s"));
  // An existing one is entered after a slash as well.
  folder.Create("a/b\\slash.txt");
  EXPECT_TRUE(rtl::FileExists(root + "a\\b\\slash.txt"));
  // A file where a folder should be stops the entry.
  WriteBytes(root + "f", "x");
  EXPECT_THROW(folder.Create("f\\g\\file.txt"), rtl::EFCreateError);
  EXPECT_FALSE(rtl::DirectoryExists(root + "f\\g"));
  // A name ending in a separator names a folder.
  EXPECT_THROW(folder.Create("a\\"), rtl::EFCreateError);
}

TEST(InstallFolder, AHeldFolderCannotBeRenamedAndKeepsReceivingFiles) {
  TempDir dir;
  const std::string root = dir.File("root\\");
  installer::InstallFolder folder(root);
  ASSERT_TRUE(folder.OpenOrMake());  // made by the run, held from then on
  folder.Create("bin\\first.txt");
  EXPECT_FALSE(MoveFileExA((root + "bin").c_str(), dir.File("moved").c_str(), 0));
  EXPECT_FALSE(MoveFileExA(dir.File("root").c_str(), dir.File("moved").c_str(), 0));
  folder.Create("bin\\second.txt");
  EXPECT_TRUE(rtl::FileExists(root + "bin\\second.txt"));
}

TEST(InstallFolder, MakesTheFolderWithItsParentsOrSaysItCannot) {
  TempDir dir;
  installer::InstallFolder deep(dir.File("a\\b\\c"));
  ASSERT_TRUE(deep.OpenOrMake());
  EXPECT_TRUE(rtl::DirectoryExists(dir.File("a\\b\\c")));
  WriteBytes(dir.File("file"), "x");
  installer::InstallFolder underAFile(dir.File("file\\sub"));
  EXPECT_FALSE(underAFile.OpenOrMake());
  installer::InstallFolder empty("");
  EXPECT_THROW(empty.OpenOrMake(), rtl::EInOutError);
  // No folder the ANSI calls could not make: 248 characters or more.
  const std::string base = dir.File("long");
  const std::string tooLong = base + "\\" + std::string(MAX_PATH - 12 - base.size() - 1, 'x');
  installer::InstallFolder longFolder(tooLong);
  EXPECT_FALSE(longFolder.OpenOrMake());
  EXPECT_FALSE(rtl::DirectoryExists(tooLong));
  installer::InstallFolder fits(tooLong.substr(0, tooLong.size() - 1));
  EXPECT_TRUE(fits.OpenOrMake());
}

TEST(InstallFolder, APathTheAnsiCallsCannotNameIsRefused) {
  TempDir dir;
  const std::string root = dir.File("root\\");
  installer::InstallFolder folder(root);
  ASSERT_TRUE(folder.OpenOrMake());
  const std::string fits(MAX_PATH - 1 - root.size(), 'f');
  const std::string tooLong = fits + "g";
  folder.Create(fits);
  EXPECT_TRUE(rtl::FileExists(root + fits));
  ExpectThrowsWithMessage<rtl::EFCreateError>([&] { folder.Create(tooLong); },
                                              "Cannot create file " + root + tooLong);
}

TEST(InstallFolder, ADiscardedFileIsGoneOnceClosed) {
  TempDir dir;
  const std::string root = dir.File("root\\");
  installer::InstallFolder folder(root);
  ASSERT_TRUE(folder.OpenOrMake());
  {
    const auto file = folder.Create("sub\\rejected.bin");
    file->WriteBuffer("bad", 3);
    EXPECT_TRUE(file->Discard());
  }
  EXPECT_FALSE(rtl::FileExists(root + "sub\\rejected.bin"));
  // The name is free again.
  folder.Create("sub\\rejected.bin")->WriteBuffer("good", 4);
  EXPECT_EQ(ReadBytes(root + "sub\\rejected.bin"), "good");
}

TEST(InstallFolder, AFolderThatCannotBeOpenedRefusesEveryFile) {
  installer::InstallFolder missingDrive("Q:\\");
  // A drive counts as existing; the run starts and stops at its first file.
  ASSERT_TRUE(missingDrive.OpenOrMake());
  ExpectThrowsWithMessage<rtl::EFCreateError>([&] { missingDrive.Create("a.txt"); },
                                              "Cannot create file Q:\\a.txt");
}

}  // namespace

// The run holds the folders on the way to the current entry, not every folder it made: under
// Wine each held folder costs a descriptor, so a run over more folders than the process may
// open descriptors fails if they add up. CTest runs this case again with a low limit
// (ulimit -n, InstallFolderFewDescriptors) and more folders than the limit.
TEST(InstallFolder, HoldsOnlyTheFoldersOnTheWayToTheCurrentEntry) {
  TempDir dir;
  const std::string root = dir.File("root\\");
  installer::InstallFolder folder(root);
  ASSERT_TRUE(folder.OpenOrMake());
  constexpr int kFolders = 600;
  for (int i = 0; i < kFolders; ++i) {
    const std::string name = "f" + std::to_string(i) + "\\sub\\file.txt";
    folder.Create(name)->WriteBuffer("x", 1);
  }
  for (int i = 0; i < kFolders; i += 97)
    EXPECT_EQ(ReadBytes(root + "f" + std::to_string(i) + "\\sub\\file.txt"), "x") << i;
}

// A folder left and entered again is checked again: one that became a file meanwhile (or a
// link, tested through Setup.exe) refuses the entry instead of being taken for the folder the
// run made.
TEST(InstallFolder, AFolderEnteredAgainIsCheckedAgain) {
  TempDir dir;
  const std::string root = dir.File("root\\");
  installer::InstallFolder folder(root);
  ASSERT_TRUE(folder.OpenOrMake());
  folder.Create("bin\\first.txt");
  folder.Create("other\\x.txt");  // bin is no longer held
  ASSERT_TRUE(MoveFileExA((root + "bin").c_str(), dir.File("moved").c_str(), 0));
  WriteBytes(root + "bin", "a file now");
  ExpectThrowsWithMessage<rtl::EFCreateError>([&] { folder.Create("bin\\second.txt"); },
                                              "Cannot create file " + root + "bin\\second.txt");
  EXPECT_FALSE(rtl::FileExists(dir.File("moved\\second.txt")));
}
