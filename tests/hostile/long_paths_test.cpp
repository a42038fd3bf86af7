// Paths near and over 260 characters, in the folder field and in entry names: each ends in a
// correct install or a clear error, never a crash and never a file at a truncated path.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "archive/writer/DatWriter.h"
#include "rtl/WinHandle.h"
#include "tests/harness/uidriver/Actions.h"
#include "tests/harness/uidriver/Dialogs.h"
#include "tests/hostile/HostSide.h"
#include "tests/hostile/HostileTest.h"

// After windows.h.
#include <tlhelp32.h>

#ifndef HOSTILE_WINE
#error "HOSTILE_WINE: the host's wine program, set by the build"
#endif

namespace hostile {
namespace {

using namespace uidriver;

// A target of 260 characters or more cannot be resolved or created through the ANSI calls
// (ERROR_FILENAME_EXCED_RANGE): the run stops on it with "Cannot create file", and nothing
// is ever written at a truncated path.
enum class Outcome { Installed, CannotCreateFile, CannotCreateFolder };

struct LongPath {
  const char* label;
  size_t folderLength;  // of the folder field, made by padding the install folder
  std::string entryName;
  Outcome outcome;
};

void PrintTo(const LongPath& c, std::ostream* os) { *os << c.label; }

const std::string kLongName = "a-file-with-a-longer-name.txt";

// folder extended by folders of at most 200 characters to exactly length characters.
std::string PaddedFolder(std::string folder, size_t length) {
  while (folder.size() + 1 < length) {
    const size_t part = std::min<size_t>(200, length - folder.size() - 1);
    folder += "\\" + std::string(part, 'p');
  }
  return folder;
}

// A name of exactly length bytes: folders of nine characters, then a file name.
std::string NestedName(size_t length) {
  std::string name;
  while (name.size() + 10 < length - 5) name += "ddddddddd\\";
  return name + std::string(length - name.size(), 'f');
}

// Below folder, only the options (in the folder that the entry's target is in, which is the
// one the run installs into), the file at the target's full path and the folders on its way
// may exist.
void ExpectOnlyOnTheWayTo(const std::string& folder, const std::string& installFolder,
                          const std::string& target, bool fileExpected) {
  const std::string relative = target.substr(folder.size());
  const std::string options = installFolder.substr(folder.size()) + "options.setup.txt";
  for (const std::string& path : ListTree(folder)) {
    const bool onTheWay = path.back() == '\\' && relative.compare(0, path.size(), path) == 0;
    EXPECT_TRUE(onTheWay || path == options || (fileExpected && path == relative))
        << "written at another path: " << path;
  }
}

class LongPathTest : public HostileTest, public ::testing::WithParamInterface<LongPath> {};

TEST_P(LongPathTest, InstallsCorrectlyOrReportsClearly) {
  const LongPath& c = GetParam();
  const std::string folder =
      c.folderLength ? PaddedFolder(InstallFolder(), c.folderLength) : InstallFolder();
  ASSERT_EQ(folder.size(), c.folderLength ? c.folderLength : folder.size());
  WriteArchive(dat::BuildArchive({{"options.setup.txt", OptionsText("Long", "{cur}target"), false},
                                  {c.entryName, "long", false}}));
  const std::string target = folder + "\\" + c.entryName;

  auto run = StartAndPrepare(folder);
  ASSERT_TRUE(run);
  Click(run->window.butInstall);
  switch (c.outcome) {
    case Outcome::Installed:
      EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
      EXPECT_EQ(e2e::ReadBytes(target), "long") << target.size() << " characters";
      break;
    case Outcome::CannotCreateFile:
      ASSERT_NO_FATAL_FAILURE(
          AnswerDialogs(run->process, {{kTitle, "Cannot create file " + target + ".", true}}));
      ExpectStoppedWithControlsDisabled(run->window);
      PostClose(run->window.window);
      EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
      break;
    case Outcome::CannotCreateFolder:
      ASSERT_NO_FATAL_FAILURE(
          AnswerDialogs(run->process, {{kWarningCaption, kCannotCreateFolder, true}}));
      Click(run->window.butClose);
      EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
      break;
  }
  const std::string root = InstallFolder() + "\\";
  ExpectOnlyOnTheWayTo(root, folder + "\\", target, c.outcome == Outcome::Installed);
  ExpectNothingChangedOutside({root});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LongPathTest,
    ::testing::Values(
        // The sandbox's install folder is about 110 characters long. A folder field that the
        // system cannot create gives the warning.
        // The entry's name is longer than "options.setup.txt", so the options entry before it
        // always fits and the entry's own target is the one of the stated length.
        LongPath{"TargetOf259Characters", 259 - 1 - kLongName.size(), kLongName,
                 Outcome::Installed},
        LongPath{"TargetOf260Characters", 260 - 1 - kLongName.size(), kLongName,
                 Outcome::CannotCreateFile},
        LongPath{"TargetOf300Characters", 300 - 1 - kLongName.size(), kLongName,
                 Outcome::CannotCreateFolder},
        LongPath{"FolderOf300Characters", 300, "f.txt", Outcome::CannotCreateFolder},
        LongPath{"EntryNameOf255Bytes", 0, std::string(255, 'n'), Outcome::CannotCreateFile},
        LongPath{"NestedEntryNameOf255Bytes", 0, NestedName(255), Outcome::CannotCreateFile}),
    [](const auto& info) { return std::string(info.param.label); });

// Setup.exe in a folder whose path passes the ANSI limit, with its archive beside it: it says
// the path is too long (and ends with exit code 1, as without a data file) instead of saying
// there is no data file. Windows programs cannot start a program there; Wine started from the
// host can, as a user's shell could.
class ProgramFolderTest : public HostileTest {
 protected:
  // What the ANSI calls that clear the sandbox cannot reach, removed with the wide ones.
  ~ProgramFolderTest() override {
    for (auto path = made_.rbegin(); path != made_.rend(); ++path)
      if (!DeleteFileW(Long(*path).c_str())) RemoveDirectoryW(Long(*path).c_str());
  }

  // The long form of a Windows path, which the wide calls take past MAX_PATH.
  static std::wstring Long(const std::string& path) {
    return L"\\\\?\\" + std::wstring(path.begin(), path.end());
  }

  // The one process of the prefix running a program named name; 0 when there is none yet.
  static DWORD FindProcess(const char* name) {
    const rtl::TWinHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.Get(), &entry); more;
         more = Process32Next(snapshot.Get(), &entry))
      if (lstrcmpiA(entry.szExeFile, name) == 0) return entry.th32ProcessID;
    return 0;
  }

  std::vector<std::string> made_;  // in the order made
};

TEST_F(ProgramFolderTest, TooLongForTheAnsiCallsIsSaidSo) {
  std::string folder = box_.Path("far");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  for (int level = 0; level < 3; ++level) {
    folder += "\\" + std::string(100, 'p');
    ASSERT_TRUE(CreateDirectoryW(Long(folder).c_str(), nullptr)) << GetLastError();
    made_.push_back(folder);
  }
  ASSERT_GE(folder.size(), size_t{MAX_PATH});
  const std::string setup = folder + "\\Setup.exe";
  WriteArchive(
      dat::BuildArchive({{"options.setup.txt", OptionsText("Far", "{cur}target"), false}}));
  made_.push_back(setup);
  ASSERT_TRUE(CopyFileW(Long(box_.AddSetup()).c_str(), Long(setup).c_str(), FALSE));
  made_.push_back(folder + "\\game.dat");
  ASSERT_TRUE(CopyFileW(Long(ArchivePath()).c_str(), Long(made_.back()).c_str(), FALSE));
  SnapshotBefore();

  DWORD pid = 0;
  ASSERT_TRUE(RunHostCommand(std::string(HOSTILE_WINE) + " " + HostPath(setup),
                             [&pid] { return (pid = FindProcess("Setup.exe")) != 0; }));
  const rtl::TWinHandle process(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  ASSERT_TRUE(process);
  HWND dialog = nullptr;
  for (DWORD start = GetTickCount(); !dialog && GetTickCount() - start < kDefaultTimeoutMs;
       Sleep(20))
    dialog = FindDialog(pid);
  ASSERT_NE(dialog, nullptr) << "no message from Setup.exe";
  const DialogInfo shown = ReadDialog(dialog);
  EXPECT_EQ(shown.caption, kTitle);
  EXPECT_EQ(shown.texts, std::vector<std::string>{kExeFolderTooLong});
  EXPECT_FALSE(shown.hasIcon);
  ASSERT_TRUE(DismissDialog(dialog));
  ASSERT_EQ(WaitForSingleObject(process.Get(), kDefaultTimeoutMs), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(process.Get(), &code));
  EXPECT_EQ(code, 1u);
  ExpectNothingChangedOutside({});
}

}  // namespace
}  // namespace hostile
