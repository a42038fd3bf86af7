/*
 * Asks the running system for its well-known folders and checks the form that callers rely on: an
 * existing folder with exactly one backslash at its end, so a file name can be appended directly.
 * A parameterized test applies this to four getters, and further tests tie the program and system
 * folders to what Windows itself reports. The last test changes the TMP variable of the whole
 * process and has to put it back.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "rtl/FileRoutines.h"
#include "util/uUtils.h"

namespace {

// Holds the getter, not its result, so the system is asked while the test runs and not while the
// tests are registered.
struct FolderCase {
  const char* name;
  std::function<std::string()> get;
};

// Printed as its name: the listing shows no raw bytes of the struct.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class WellKnownFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(WellKnownFolderTest, IsAnExistingFolderWithOneTrailingBackslash) {
  const std::string dir = GetParam().get();
  // The shortest valid result is a drive's root such as C:\, with three characters. Stopping here
  // also keeps the index size() - 2 below within range.
  ASSERT_GE(dir.size(), 3u) << dir;
  EXPECT_EQ(dir.back(), '\\');
  EXPECT_NE(dir[dir.size() - 2], '\\');
  EXPECT_TRUE(rtl::DirectoryExists(dir)) << dir;
}

INSTANTIATE_TEST_SUITE_P(All, WellKnownFolderTest,
                         ::testing::Values(FolderCase{"Exe", uUtils::GetExeDir},
                                           FolderCase{"Temp", uUtils::GetTempDir},
                                           FolderCase{"System", uUtils::GetSystemDir},
                                           FolderCase{"Windows", uUtils::GetWindowsDir}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // table and hold only letters, digits or underscores.
                           return std::string(info.param.name);
                         });

TEST(GetExeDir, IsTheFolderOfThisProgram) {
  char path[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
  const std::string dir = uUtils::GetExeDir();
  // Searching backwards from position 0 can match only at the start, which makes this a test for a
  // prefix.
  EXPECT_EQ(std::string(path).rfind(dir, 0), 0u);
  EXPECT_TRUE(rtl::FileExists(dir + rtl::ExtractFileName(path)));
}

TEST(GetSystemDir, LiesInsideTheWindowsFolder) {
  const std::string windows = uUtils::GetWindowsDir();
  const std::string system = uUtils::GetSystemDir();
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, windows.c_str(),
                           static_cast<int>(windows.size()), system.c_str(),
                           static_cast<int>(windows.size())),
            CSTR_EQUAL)
      << windows << " / " << system;
}

// A temporary folder too long for 260 characters: the result is empty, never a cut-off path.
TEST(GetTempDir, FolderLongerThanTheBufferGivesAnEmptyText) {
  // Large enough for the longest value an environment variable can have, so the old value is saved
  // whole.
  char saved[32768] = {};
  const DWORD savedLength = GetEnvironmentVariableA("TMP", saved, sizeof saved);
  // With the drive this makes 303 characters. Windows looks at TMP first when it picks the
  // temporary folder.
  const std::string longDir = "C:\\" + std::string(300, 'x');
  ASSERT_TRUE(SetEnvironmentVariableA("TMP", longDir.c_str()));
  const std::string result = uUtils::GetTempDir();
  // Restored before the check. A null value deletes the variable, so a TMP that was not set before
  // is unset again.
  SetEnvironmentVariableA("TMP", savedLength > 0 ? saved : nullptr);
  EXPECT_EQ(result, "");
}

}  // namespace
