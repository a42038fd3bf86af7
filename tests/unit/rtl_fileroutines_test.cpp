/*
 * Checks path splitting, existence checks and folder creation, partly on text alone, partly in a
 * temporary folder and partly on simulated file systems. The simulated ones go in through
 * rtl::FolderOps, a pair of functions that ask for a folder and create one. With them the
 * iterative ForceDirectories is compared with a recursive reference, not only by its result but by
 * the exact order of its calls. A last test walks a path far too deep for recursion and counts the
 * calls.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "rtl/Errors.h"
#include "rtl/FileRoutines.h"
#include "tests/support/CaseName.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using testing_support::ExpectThrowsWithMessage;
using testing_support::TempDir;
using testing_support::WriteBytes;

// One path with the four results expected for it; the comments name the function behind each
// field.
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
  // FileExists is false for a folder, so code that asks whether a path is taken needs both checks.
  EXPECT_FALSE(rtl::FileExists(dir_.Path()));
  EXPECT_FALSE(rtl::FileExists(dir_.File("none")));
  EXPECT_FALSE(rtl::DirectoryExists(dir_.File("none")));
}

TEST_F(FileSystemTest, ForceDirectoriesCreatesEveryMissingLevel) {
  // The backslash at the end must not count as a further, nameless level.
  const std::string deep = dir_.File("a\\b\\c\\");
  EXPECT_TRUE(rtl::ForceDirectories(deep));
  EXPECT_TRUE(rtl::DirectoryExists(dir_.File("a\\b\\c")));
  EXPECT_TRUE(rtl::ForceDirectories(deep));  // existing: true again
}

// A file stands where a folder is needed, so the level below it cannot be made; the result is
// false, not an exception.
TEST_F(FileSystemTest, ForceDirectoriesFailsBelowAFile) {
  WriteBytes(dir_.File("file"), "x");
  EXPECT_FALSE(rtl::ForceDirectories(dir_.File("file\\sub")));
  EXPECT_FALSE(rtl::DirectoryExists(dir_.File("file\\sub")));
}

// Only the empty path throws; other failures come back as false.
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

// The recursive definition, word for word, on a file system of names in a set: the reference
// the iterative walk must follow call for call.
struct FakeFolders {
  std::set<std::string> folders;
  // Paths whose creation is refused, standing for a level the system will not make.
  std::set<std::string> uncreatable;
  // Questions and creations in the order made, so two walks can be compared step by step.
  std::vector<std::string> calls;

  // The functions hold a pointer to this object, so it must outlive them and stay where it is.
  rtl::FolderOps Ops() {
    return {[this](const std::string& p) {
              // Recorded before the answer, so a question answered with no counts as well.
              calls.push_back("exists " + p);
              return folders.count(p) > 0;
            },
            [this](const std::string& p) {
              calls.push_back("create " + p);
              if (uncreatable.count(p) > 0) return false;
              // A created folder exists from now on, and later questions see it.
              folders.insert(p);
              return true;
            }};
  }
};

// On an empty file system C:\a\b asks for C:\a\b, then C:\a, stops at C:, and creates C:\a, then
// C:\a\b. So the questions run upwards and the creations downwards.
bool Reference(const std::string& path, rtl::FolderOps& ops) {
  // Comes first, because back() needs at least one character.
  if (path.empty()) throw rtl::EInOutError(rtl::kUnableToCreateDir);
  std::string dir = path;
  if (dir.back() == '\\') dir.pop_back();
  // The order matters: a short path is done without a recorded question. The last condition ends
  // the recursion for a path that is its own folder part, such as abc:, which would otherwise call
  // itself forever.
  if (dir.size() < 3 || ops.exists(dir) || rtl::ExtractFilePath(dir) == dir) return true;
  // A level is created only when the levels above it succeeded, so the first refusal ends all
  // further creation.
  return Reference(rtl::ExtractFilePath(dir), ops) && ops.create(dir);
}

// Outcome and calls of one way of creating path on a given file system.
std::vector<std::string> Follow(const std::string& path, FakeFolders fs, bool reference) {
  // The file system was passed by value, so the functions work on this call's own copy and a
  // second run starts from the same state.
  rtl::FolderOps ops = fs.Ops();
  std::string outcome;
  try {
    outcome =
        (reference ? Reference(path, ops) : rtl::ForceDirectories(path, ops)) ? "true" : "false";
  } catch (const rtl::EInOutError& e) {
    outcome = e.Message();
  }
  // With the outcome as the last item, one comparison of the two vectors covers both the calls and
  // the result, or the error's message.
  fs.calls.push_back(outcome);
  return fs.calls;
}

TEST(ForceDirectories, FollowsTheRecursiveDefinitionCallForCall) {
  std::vector<std::string> paths = {"C:\\a\\b\\c", "C:\\a\\b\\c\\",
                                    "C:\\a\\\\b",  "abc:\\folder",
                                    "Games\\App",  "Games",
                                    "\\a\\b",      "\\\\srv\\s\\x",
                                    "C:\\a:b\\c",  "C::x",
                                    "ab",          "\\",
                                    "C:\\",        "C:",
                                    "a:",          "x\\\\",
                                    ":\\a\\b"};
  // And random texts of the separators and a letter, the places where the walk could slip.
  std::mt19937 random(20261221);
  // The backslash stands twice, so two of five draws give a separator and doubled ones become
  // common.
  const char alphabet[] = {'a', 'b', '\\', ':', '\\'};
  for (int i = 0; i < 3000; ++i) {
    // Lengths run from 1 to 12. The empty path is left out here; it has a test of its own.
    std::string p(1 + random() % 12, 'a');
    for (char& c : p) c = alphabet[random() % sizeof alphabet];
    paths.push_back(p);
  }
  for (const std::string& path : paths) {
    // Every prefix exists or not, or cannot be created, as a few seeds choose.
    for (unsigned seed = 0; seed < 4; ++seed) {
      FakeFolders fs;
      for (size_t n = 1; n <= path.size(); ++n) {
        // Seed 0 leaves the file system empty, seed 1 adds only existing folders, and seeds 2 and
        // 3 add refusals too. For seed 2 the prefixes of length 2, 7 and 12 exist, while those of
        // length 4 and 9 cannot be created.
        const unsigned pick = (seed * 7 + static_cast<unsigned>(n) * 3) % 5;
        if (pick == 0 && seed > 0) fs.folders.insert(path.substr(0, n));
        if (pick == 1 && seed > 1) fs.uncreatable.insert(path.substr(0, n));
      }
      EXPECT_EQ(Follow(path, fs, false), Follow(path, fs, true)) << path << " seed " << seed;
    }
  }
}

TEST(ForceDirectories, AFolderTwentyThousandLevelsDeepEndsWithoutRecursion) {
  // Under a sanitizer's stack the recursive form overflows far earlier; here every level is
  // asked about once going up, and creating the first missing one fails.
  std::string deep = "C:\\";
  for (int i = 0; i < 20000; ++i) deep += "a\\";
  size_t asked = 0, created = 0;
  rtl::FolderOps counting{[&](const std::string& p) {
                            ++asked;
                            return p == "C:\\";
                          },
                          [&](const std::string& p) {
                            ++created;
                            return p == "C:\\a";
                          }};
  // The refusal of C:\a\a ends the walk, so the levels below it are never tried.
  EXPECT_FALSE(rtl::ForceDirectories(deep, counting));
  // One question for each level named a. The root is not asked about, since C: is too short.
  EXPECT_EQ(asked, 20000u);
  EXPECT_EQ(created, 2u);  // C:\a made, C:\a\a refused
}

}  // namespace
