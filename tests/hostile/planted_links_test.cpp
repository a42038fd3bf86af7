// Links planted in an existing install folder from the Linux side, as a previous install or
// another local user could leave them: Setup.exe must stop at the entry with "Cannot create
// file <target>." and change nothing outside the install folder, the link's target included.
// A plain file in the same place is the control: it is replaced. Then a folder of the path
// swapped during the run, after the first file is written, and mkdat extract into a folder
// holding links.
//
// Every link here is a Linux symbolic link made from the host (ln -s), which is what Wine
// shows a Windows program as a symbolic link or junction (a reparse point) and follows as
// such; Wine 8 makes no junction of its own (FSCTL_SET_REPARSE_POINT is not supported). The
// hard link is ln without -s.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "archive/writer/DatWriter.h"
#include "rtl/WinHandle.h"
#include "tests/harness/uidriver/Actions.h"
#include "tests/hostile/HostSide.h"
#include "tests/hostile/HostileTest.h"
#include "tests/hostile/seam/MadeFolderSwap.h"

#ifndef HOSTILE_SWAP_SEAM
#error "HOSTILE_SWAP_SEAM: the path of the made-folder swap seam DLL, set by the build"
#endif

#ifndef HOSTILE_MKDAT_EXE
#error "HOSTILE_MKDAT_EXE: the path of mkdat.exe, set by the build"
#endif

namespace hostile {
namespace {

using namespace uidriver;

enum class Plant {
  PlainFile,              // the control: replaced
  FolderLink,             // target\bin -> outside
  FolderLinkBeforeSlash,  // the same, reached by the entry bin/game.exe
  FolderLinkAbove,        // the same, reached by the entry bin\sub\game.exe
  DeepFolderLink,         // target\bin\lib -> outside, entry bin\lib\x.dll
  FileLink,               // target\bin\game.exe -> outside\victim.txt
  DanglingFileLink,       // target\bin\game.exe -> outside\new.txt, which does not exist
  LinkToAFolder,          // target\bin\game.exe -> outside
  HardLink,               // target\bin\game.exe, a second name of outside\victim.txt
};

struct PlantedLink {
  const char* label;
  Plant plant;
  std::string entry;  // the entry that meets the link
};

void PrintTo(const PlantedLink& c, std::ostream* os) { *os << c.label; }

// Whether a name is listed in its folder (a dangling link has no attributes of its own).
bool Listed(const std::string& path) {
  WIN32_FIND_DATAA found;
  return static_cast<bool>(rtl::TFindHandle(FindFirstFileA(path.c_str(), &found)));
}

// The sandbox's install folder, a folder outside it holding the victim file, and links made
// from the host, removed again before the sandbox is cleared.
class LinkTest : public HostileTest {
 protected:
  ~LinkTest() override {
    // Removed from the host, so that clearing the sandbox never walks through a link; a
    // dangling one gets its target back first, since only then is it listed.
    if (!danglingTarget_.empty()) e2e::WriteBytes(danglingTarget_, "");
    for (const std::string& link : links_)
      RunHostCommand("/bin/rm -f " + HostPath(link), [&link] { return !Listed(link); });
  }

  // ln [-s] from the host: to (a Windows path) gets the name link.
  bool Link(const std::string& to, const std::string& link, bool symbolic) {
    links_.push_back(link);
    const std::string command =
        std::string("/bin/ln ") + (symbolic ? "-s " : "") + HostPath(to) + " " + HostPath(link);
    return RunHostCommand(command, [&link] { return Listed(link); });
  }

  // mv from the host, which heeds no Windows sharing.
  bool MoveOnHost(const std::string& from, const std::string& to) {
    const std::string command = "/bin/mv " + HostPath(from) + " " + HostPath(to);
    return RunHostCommand(command, [&] { return Listed(to) && !Listed(from); });
  }

  // The outside as it was: the victim byte for byte, and nothing beside it.
  void ExpectOutsideUntouched() const {
    EXPECT_EQ(e2e::ReadBytes(victim_), "secret");
    EXPECT_EQ(ListTree(outside_ + "\\"), std::set<std::string>{"victim.txt"});
  }

  std::string root_ = InstallFolder() + "\\";
  std::string outside_ = box_.Path("outside");
  std::string victim_ = outside_ + "\\victim.txt";
  std::vector<std::string> links_;
  std::string danglingTarget_;
};

class PlantedLinkTest : public LinkTest, public ::testing::WithParamInterface<PlantedLink> {
 protected:
  bool PlantLink(Plant plant) {
    const std::string bin = root_ + "bin";
    const std::string game = bin + "\\game.exe";
    switch (plant) {
      case Plant::PlainFile:
        if (!CreateDirectoryA(bin.c_str(), nullptr)) return false;
        e2e::WriteBytes(game, "old");
        return true;
      case Plant::FolderLink:
      case Plant::FolderLinkBeforeSlash:
      case Plant::FolderLinkAbove:
        return Link(outside_, bin, true);
      case Plant::DeepFolderLink:
        return CreateDirectoryA(bin.c_str(), nullptr) && Link(outside_, bin + "\\lib", true);
      case Plant::FileLink:
        return CreateDirectoryA(bin.c_str(), nullptr) && Link(victim_, game, true);
      case Plant::DanglingFileLink:
        // Made to an existing file, whose removal then leaves it dangling: Wine lists no
        // dangling link, so the link is seen made only while it leads somewhere.
        danglingTarget_ = outside_ + "\\new.txt";
        e2e::WriteBytes(danglingTarget_, "");
        return CreateDirectoryA(bin.c_str(), nullptr) && Link(danglingTarget_, game, true) &&
               DeleteFileA(danglingTarget_.c_str()) && !Listed(game);
      case Plant::LinkToAFolder:
        return CreateDirectoryA(bin.c_str(), nullptr) && Link(outside_, game, true);
      case Plant::HardLink:
        return CreateDirectoryA(bin.c_str(), nullptr) && Link(victim_, game, false);
    }
    return false;
  }
};

TEST_P(PlantedLinkTest, StopsAtTheEntryAndLeavesTheOutsideAlone) {
  const PlantedLink& c = GetParam();
  const std::string payload = "MZ planted";
  WriteArchive(dat::BuildArchive({{"options.setup.txt", OptionsText("Links", "{cur}target"), false},
                                  {"first.txt", "first", false},
                                  {c.entry, payload, true},
                                  {"after.txt", "after", false}}));
  ASSERT_TRUE(CreateDirectoryA(InstallFolder().c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(outside_.c_str(), nullptr));
  e2e::WriteBytes(victim_, "secret");
  ASSERT_TRUE(PlantLink(c.plant)) << "the link could not be planted from the host";

  auto run = StartAndPrepare("");
  ASSERT_TRUE(run);
  Click(run->window.butInstall);
  const std::string target = root_ + c.entry;
  if (c.plant == Plant::PlainFile) {
    EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
    EXPECT_EQ(e2e::ReadBytes(target), payload);
    EXPECT_EQ(e2e::ReadBytes(root_ + "after.txt"), "after");
  } else {
    ASSERT_NO_FATAL_FAILURE(
        AnswerDialogs(run->process, {{kTitle, "Cannot create file " + target + ".", true}}));
    ExpectStoppedWithControlsDisabled(run->window);
    EXPECT_EQ(run->progress->Positions(), (std::vector<LONG>{0, 1, 2}));
    PostClose(run->window.window);
    EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
    EXPECT_FALSE(e2e::FileExists(root_ + "after.txt"));
  }
  EXPECT_EQ(e2e::ReadBytes(root_ + "first.txt"), "first");
  ExpectOutsideUntouched();
  ExpectNothingChangedOutside({root_});
}

INSTANTIATE_TEST_SUITE_P(
    Links, PlantedLinkTest,
    ::testing::Values(PlantedLink{"PlainFileIsReplaced", Plant::PlainFile, "bin\\game.exe"},
                      PlantedLink{"FolderSymlink", Plant::FolderLink, "bin\\game.exe"},
                      PlantedLink{"FolderSymlinkBeforeASlash", Plant::FolderLinkBeforeSlash,
                                  "bin/game.exe"},
                      PlantedLink{"FolderSymlinkAboveTheEntrysFolder", Plant::FolderLinkAbove,
                                  "bin\\sub\\game.exe"},
                      PlantedLink{"FolderSymlinkDeeper", Plant::DeepFolderLink, "bin\\lib\\x.dll"},
                      PlantedLink{"FileSymlink", Plant::FileLink, "bin\\game.exe"},
                      PlantedLink{"DanglingFileSymlink", Plant::DanglingFileLink, "bin\\game.exe"},
                      PlantedLink{"FileSymlinkToAFolder", Plant::LinkToAFolder, "bin\\game.exe"},
                      PlantedLink{"HardLink", Plant::HardLink, "bin\\game.exe"}),
    [](const auto& info) { return std::string(info.param.label); });

// A folder of the path swapped while the run holds it, just after the first file is written
// (the run is held there by the progress hook). A Windows program cannot rename a held
// folder; the Linux side can, and plant a link in its place, but the run goes on writing into
// the folder it checked, wherever that is now, or refuses: nothing reaches the outside.
enum class Swapper { WindowsProgram, LinuxSide };
enum class Swapped { EntrysFolder, InstallFolderTheRunMade };

struct SwapCase {
  const char* label;
  Swapper by;
  Swapped what;
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.label; }

class SwappedFolderTest : public LinkTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SwappedFolderTest, TheRunKeepsWritingIntoTheFolderItChecked) {
  const SwapCase& c = GetParam();
  WriteArchive(dat::BuildArchive({{"options.setup.txt", OptionsText("Swap", "{cur}target"), false},
                                  {"bin\\first.txt", "first", false},
                                  {"bin\\second.txt", "second", false},
                                  {"bin\\sub\\third.txt", "third", false},
                                  {"after.txt", "after", false}}));
  ASSERT_TRUE(CreateDirectoryA(outside_.c_str(), nullptr));
  e2e::WriteBytes(victim_, "secret");
  const bool entrysFolder = c.what == Swapped::EntrysFolder;
  if (entrysFolder) {
    ASSERT_TRUE(CreateDirectoryA(InstallFolder().c_str(), nullptr));
  }
  const std::string swapped = entrysFolder ? root_ + "bin" : InstallFolder();
  const std::string moved = swapped + "-moved";

  auto run = StartAndPrepare("");
  ASSERT_TRUE(run);
  run->progress->PauseAt(2);  // just after bin\first.txt
  Click(run->window.butInstall);
  ASSERT_TRUE(run->progress->WaitPaused());
  ASSERT_EQ(e2e::ReadBytes(root_ + "bin\\first.txt"), "first");
  // Where the rest of the run must land: the install folder's files, and bin's.
  std::string installed = root_;
  std::string bin = root_ + "bin\\";
  if (c.by == Swapper::WindowsProgram) {
    EXPECT_FALSE(MoveFileExA(swapped.c_str(), moved.c_str(), 0));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_SHARING_VIOLATION});
  } else {
    ASSERT_TRUE(MoveOnHost(swapped, moved));
    ASSERT_TRUE(Link(outside_, swapped, true));
    if (entrysFolder) {
      bin = moved + "\\";
    } else {
      installed = moved + "\\";
      bin = installed + "bin\\";
    }
  }
  run->progress->Resume();
  if (c.by == Swapper::WindowsProgram) {
    EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
    EXPECT_EQ(e2e::ReadBytes(bin + "sub\\third.txt"), "third");
    EXPECT_EQ(e2e::ReadBytes(installed + "after.txt"), "after");
  } else {
    // Wine names what is opened beneath a held folder by the path the held folder had when
    // it was opened: the folder sub, made in the moved folder, resolves through the link now,
    // the check refuses it, and the run stops there.
    ASSERT_NO_FATAL_FAILURE(AnswerDialogs(
        run->process, {{kTitle, "Cannot create file " + root_ + "bin\\sub\\third.txt.", true}}));
    ExpectStoppedWithControlsDisabled(run->window);
    PostClose(run->window.window);
    EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
  }
  // The file written beside the first one went into the folder the run holds, wherever that is.
  EXPECT_EQ(e2e::ReadBytes(bin + "first.txt"), "first");
  EXPECT_EQ(e2e::ReadBytes(bin + "second.txt"), "second");
  ExpectOutsideUntouched();
  ExpectNothingChangedOutside({root_, moved + "\\"});
}

INSTANTIATE_TEST_SUITE_P(
    During, SwappedFolderTest,
    ::testing::Values(SwapCase{"WindowsProgramRenamesTheEntrysFolder", Swapper::WindowsProgram,
                               Swapped::EntrysFolder},
                      SwapCase{"WindowsProgramRenamesTheInstallFolderTheRunMade",
                               Swapper::WindowsProgram, Swapped::InstallFolderTheRunMade},
                      SwapCase{"LinuxSideSwapsTheEntrysFolderForALink", Swapper::LinuxSide,
                               Swapped::EntrysFolder},
                      SwapCase{"LinuxSideSwapsTheInstallFolderTheRunMadeForALink",
                               Swapper::LinuxSide, Swapped::InstallFolderTheRunMade}),
    [](const auto& info) { return std::string(info.param.label); });

// mkdat extract on Windows, into a folder holding a folder link (what Wine shows as a
// junction) and a file link: neither is followed, the entries that meet them are refused
// (exit code 1), and the others are written.
class ExtractIntoLinksTest : public LinkTest {
 protected:
  // Runs mkdat.exe extract ARCHIVE DIR and returns its exit code; none when it did not end.
  static std::optional<DWORD> RunExtract(const std::string& archive, const std::string& dir) {
    return Process::Launch(e2e::WinePath(HOSTILE_MKDAT_EXE), "", {"extract", archive, dir})
        .WaitExit();
  }
};

TEST_F(ExtractIntoLinksTest, FollowsNoLinkAndWritesTheRest) {
  WriteArchive(dat::BuildArchive({{"first.txt", "first", false},
                                  {"bin\\game.exe", "MZ game", true},
                                  {"bin\\sub\\x.dll", "MZ dll", true},
                                  {"docs\\readme.txt", "readme", false},
                                  {"last.txt", "last", false}}));
  ASSERT_TRUE(CreateDirectoryA(InstallFolder().c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(outside_.c_str(), nullptr));
  e2e::WriteBytes(victim_, "secret");
  ASSERT_TRUE(Link(outside_, root_ + "bin", true));
  ASSERT_TRUE(CreateDirectoryA((root_ + "docs").c_str(), nullptr));
  ASSERT_TRUE(Link(victim_, root_ + "docs\\readme.txt", true));

  SnapshotBefore();
  EXPECT_EQ(RunExtract(ArchivePath(), InstallFolder()), std::optional<DWORD>(1));
  EXPECT_EQ(e2e::ReadBytes(root_ + "first.txt"), "first");
  EXPECT_EQ(e2e::ReadBytes(root_ + "last.txt"), "last");
  ExpectOutsideUntouched();
  ExpectNothingChangedOutside({root_});
}

// The install folder the run makes, swapped from the Linux side for a link to outside at the
// moment it comes into being, before the call that made it returns (the test's seam inside
// Setup.exe, tests/hostile/seam/MadeFolderSwap.h): the run holds the folder from the moment it
// exists, so it goes on writing into the folder it made, moved aside now, and nothing reaches
// outside. Made first and held after (by its path, or by a second open), it would be the link.
class MadeFolderSwapTest : public LinkTest {
 protected:
  ~MadeFolderSwapTest() override {
    if (hook_) UnhookWindowsHookEx(hook_);
    if (dll_) FreeLibrary(dll_);
    if (shared_) UnmapViewOfFile(shared_);
  }

  // The seam loaded into the program's UI thread, its imports wrapped; false when it failed.
  bool LoadSeam(const RunningSetup& run) {
    const DWORD pid = run.process.Id();
    mapping_ = rtl::TWinHandle(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                  sizeof(MadeFolderSwap),
                                                  MadeFolderSwapName(pid).c_str()));
    if (!mapping_) return false;
    shared_ = static_cast<MadeFolderSwap*>(MapViewOfFile(mapping_.Get(), FILE_MAP_WRITE, 0, 0, 0));
    if (!shared_) return false;
    lstrcpynA(shared_->linkTarget, HostPath(outside_).c_str(), MAX_PATH);
    dll_ = LoadLibraryA(e2e::WinePath(HOSTILE_SWAP_SEAM).c_str());
    if (!dll_) return false;
    const auto proc = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void*>(GetProcAddress(dll_, kMadeFolderSwapProc)));
    const DWORD thread = GetWindowThreadProcessId(run.window.window, nullptr);
    hook_ = proc ? SetWindowsHookExA(WH_CALLWNDPROCRET, proc, dll_, thread) : nullptr;
    if (!hook_) return false;
    // The system loads the seam into the program with the first message the hook sees there.
    for (int i = 0; i < 100 && shared_->ready == 0; ++i) {
      DWORD_PTR ignored = 0;
      SendMessageTimeoutA(run.window.window, WM_NULL, 0, 0, SMTO_BLOCK, 1000, &ignored);
      Sleep(50);
    }
    return shared_->ready == 1;
  }

  rtl::TWinHandle mapping_;
  MadeFolderSwap* shared_ = nullptr;
  HMODULE dll_ = nullptr;
  HHOOK hook_ = nullptr;
};

// Which folder the run makes first, and so has swapped: the install folder, or (the install
// folder there already) the entry's folder bin.
struct MadeFolderCase {
  const char* label;
  bool installFolderThere;
};

void PrintTo(const MadeFolderCase& c, std::ostream* os) { *os << c.label; }

class MadeFolderSwapCases : public MadeFolderSwapTest,
                            public ::testing::WithParamInterface<MadeFolderCase> {};

TEST_P(MadeFolderSwapCases, TheRunWritesIntoTheFolderItMadeAndNothingOutside) {
  const bool there = GetParam().installFolderThere;
  // Files of the folder swapped only: under Wine a folder made beneath a moved one resolves
  // through the link now and is refused (see SwappedFolderTest).
  const std::string folder = there ? "bin\\" : "";
  WriteArchive(dat::BuildArchive({{"options.setup.txt", OptionsText("Swap", "{cur}target"), false},
                                  {folder + "first.txt", "first", false},
                                  {folder + "after.txt", "after", false}}));
  ASSERT_TRUE(CreateDirectoryA(outside_.c_str(), nullptr));
  e2e::WriteBytes(victim_, "secret");
  if (there) {
    ASSERT_TRUE(CreateDirectoryA(InstallFolder().c_str(), nullptr));
  }
  const std::string swapped = there ? root_ + "bin" : InstallFolder();
  links_.push_back(swapped);  // the link the seam puts there, removed from the host
  const std::string moved = swapped + "-moved\\";

  auto run = StartAndPrepare("");
  ASSERT_TRUE(run);
  ASSERT_TRUE(LoadSeam(*run));
  Click(run->window.butInstall);
  EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
  ASSERT_EQ(shared_->swapped, 1) << "the seam swapped no folder";
  EXPECT_EQ(std::string(shared_->folder), swapped);
  EXPECT_EQ(e2e::ReadBytes(moved + "first.txt"), "first");
  EXPECT_EQ(e2e::ReadBytes(moved + "after.txt"), "after");
  ExpectOutsideUntouched();
  ExpectNothingChangedOutside({root_, moved});
}

INSTANTIATE_TEST_SUITE_P(Made, MadeFolderSwapCases,
                         ::testing::Values(MadeFolderCase{"TheInstallFolder", false},
                                           MadeFolderCase{"TheEntrysFolder", true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hostile
