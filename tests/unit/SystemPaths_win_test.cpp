// The program's file, full paths and the system's error texts, as the system resolves them.
#include "util/SystemPaths_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "rtl/FileRoutines.h"
#include "rtl/TextRoutines.h"

namespace {

TEST(GetProgramFileName, IsThisProgramsFullPath) {
  const std::string path = uUtils::GetProgramFileName();
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path[1], ':');
  // Letter case is ignored, but the name is fixed: renaming the test program means changing this
  // text too.
  EXPECT_TRUE(rtl::AnsiSameText(rtl::ExtractFileName(path), "SystemPaths_win_test.exe")) << path;
  EXPECT_TRUE(rtl::FileExists(path));
}

TEST(FullPathOf, ResolvesAgainstTheCurrentFolderWithoutTouchingTheDisk) {
  char current[MAX_PATH] = {};
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, current), 0u);
  std::string base = current;
  // The current folder ends with a backslash only when it is a drive's root.
  if (base.back() != '\\') base += '\\';
  // The folder "no such" need not exist: it is cancelled by the ".." as text.
  EXPECT_EQ(uUtils::FullPathOf("no such\\..\\file.txt"), base + "file.txt");
  EXPECT_EQ(uUtils::FullPathOf("C:\\a\\.\\b\\..\\c"), "C:\\a\\c");
  // An empty name stays empty and does not become the current folder.
  EXPECT_EQ(uUtils::FullPathOf(""), "");
}

TEST(SystemErrorText, IsTheSystemsTextWithoutItsFullStopOrTheCode) {
  const std::string text = uUtils::SystemErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find("Windows error"), std::string::npos) << text;
  EXPECT_NE(text.back(), '.');
  EXPECT_NE(text.back(), '\n');
  // The system has no text for this code, so the fallback shows the number in decimal: 0x2FFFFFFF
  // is 805306367.
  EXPECT_EQ(uUtils::SystemErrorText(0x2FFFFFFF), "Windows error 805306367");
}

}  // namespace
