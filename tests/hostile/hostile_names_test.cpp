// Hostile entry names installed by the real Setup.exe: each name sits between two safe
// entries; the safe ones must be written, the hostile one nowhere, the run must end as an
// ordinary one, and nothing outside the install folder may change.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "archive/writer/DatWriter.h"
#include "tests/harness/uidriver/Actions.h"
#include "tests/harness/uidriver/MainWindow.h"
#include "tests/harness/uidriver/Process.h"
#include "tests/hostile/HostileTest.h"

namespace hostile {
namespace {

using namespace uidriver;

struct HostileName {
  const char* label;  // the test's name
  std::string name;   // the entry name as stored
};

void PrintTo(const HostileName& c, std::ostream* os) { *os << c.label; }

std::vector<HostileName> HostileNames() {
  return {
      {"ParentFirst", "..\\x"},
      {"ParentAfterFolder", "a\\..\\..\\x"},
      {"ParentWithTrailingSpace", ".. \\x"},
      {"ThreeDots", "...\\x"},
      {"DotThenParents", "a\\.\\..\\..\\x"},
      {"DriveAbsolute", "C:\\x"},
      {"DriveRelative", "C:x"},
      {"RootOfDrive", "\\x"},
      {"SlashRoot", "/x"},
      {"ParentWithSlashes", "a/../../x"},
      {"UncShare", "\\\\server\\share\\x"},
      {"LongPathPrefix", "\\\\?\\C:\\x"},
      {"DevicePrefix", "\\\\.\\C:\\x"},
      {"AlternateStream", "x:stream"},
      {"DeviceCon", "CON"},
      {"DeviceCom1WithExtension", "com1.txt"},
      {"DeviceNulAsFolder", "NUL\\x"},
      {"DeviceAuxWithDot", "aux."},
      {"OnlyBackslash", "\\"},
      {"OnlyDots", ".."},
      {"TrailingDot", "x."},
  };
}

// The entries that must land in the install folder, in the order they are stored.
std::vector<dat::MemoryEntry> SafeEntries() {
  return {{"options.setup.txt", OptionsText("Hostile", "{cur}target"), false},
          {"before.txt", "before", false},
          {"after\\after.txt", "after", true}};
}

class HostileNameTest : public HostileTest, public ::testing::WithParamInterface<HostileName> {};

TEST_P(HostileNameTest, IsWrittenNowhereWhileTheSafeEntriesAreWritten) {
  std::vector<dat::MemoryEntry> entries = SafeEntries();
  entries.insert(entries.begin() + 2, {GetParam().name, "hostile", false});
  WriteArchive(dat::BuildArchive(entries));

  auto run = StartAndPrepare("");
  ASSERT_TRUE(run);
  EXPECT_EQ(e2e::ReadBytes(box_.Path("target")), std::nullopt);
  Click(run->window.butInstall);
  EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));

  const std::string root = InstallFolder() + "\\";
  for (const auto& e : SafeEntries()) EXPECT_EQ(e2e::ReadBytes(root + e.name), e.bytes) << e.name;
  EXPECT_EQ(ListTree(root), (std::set<std::string>{"options.setup.txt", "before.txt", "after\\",
                                                   "after\\after.txt"}));
  EXPECT_EQ(run->progress->Positions(), ZeroThenOneToCountThenZero(4));
  ExpectNothingChangedOutside({root});
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNameTest, ::testing::ValuesIn(HostileNames()),
                         [](const auto& info) { return std::string(info.param.label); });

// An empty name names the install folder itself, which cannot be created as a file: the run
// stops there with the report its creation gives, the folder shown with its backslash.
class EmptyNameTest : public HostileTest {};

TEST_F(EmptyNameTest, StopsTheRunWithCannotCreateFileOfTheFolder) {
  std::vector<dat::MemoryEntry> entries = SafeEntries();
  entries.insert(entries.begin() + 2, {"", "hostile", false});
  WriteArchive(dat::BuildArchive(entries));
  auto run = StartAndPrepare("");
  ASSERT_TRUE(run);
  Click(run->window.butInstall);
  const std::string root = InstallFolder() + "\\";
  ASSERT_NO_FATAL_FAILURE(
      AnswerDialogs(run->process, {{kTitle, "Cannot create file " + root + ".", true}}));
  ExpectStoppedWithControlsDisabled(run->window);
  EXPECT_EQ(run->progress->Positions(), (std::vector<LONG>{0, 1, 2}));
  PostClose(run->window.window);
  EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
  EXPECT_EQ(ListTree(root), (std::set<std::string>{"options.setup.txt", "before.txt"}));
  ExpectNothingChangedOutside({root});
}

// A program file renamed to a Cyrillic name gives its messages that name as their caption,
// read in the ANSI code page: УСТАНОВКА.EXE is titled Установка.
class ProgramNameTest : public HostileTest {};

TEST_F(ProgramNameTest, ACyrillicProgramNameTitlesTheMessages) {
  WriteArchive("");  // no options: the start-up says so in a plain message with the title
  const std::string renamed = box_.Path(kCyrillicProgramFile);
  ASSERT_TRUE(MoveFileA(box_.AddSetup().c_str(), renamed.c_str()));
  Process process = Process::Launch(renamed);
  ASSERT_NO_FATAL_FAILURE(
      AnswerDialogs(process, {{kCyrillicProgramTitle, kOptionsNotFound, false}}));
  const MainWindow window = WaitForMainWindow(process);
  ASSERT_TRUE(window.Complete());
  Click(window.butClose);
  EXPECT_EQ(process.WaitExit(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace hostile
