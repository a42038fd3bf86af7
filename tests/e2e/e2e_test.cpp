// End-to-end scenarios: the real Setup.exe in a fresh folder with a data file built for the
// case, driven from outside under Wine, checked on its dialogs, its window, its exit code and
// the files it leaves on disk.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "archive/writer/DatWriter.h"
#include "tests/e2e/Sandbox.h"
#include "tests/e2e/Texts.h"
#include "tests/harness/uidriver/Actions.h"
#include "tests/harness/uidriver/Dialogs.h"
#include "tests/harness/uidriver/MainWindow.h"
#include "tests/harness/uidriver/Process.h"
#include "tests/harness/uidriver/ProgressRecorder.h"
#include "tests/harness/uidriver/WindowQuery.h"

#ifndef E2E_PROGRESS_HOOK
#error "E2E_PROGRESS_HOOK: the path of progresshook.dll, set by the build"
#endif

namespace e2e {
namespace {

using namespace uidriver;

std::string OptionsText(const std::string& name, const std::string& dirInstall) {
  return "name=" + name + "\r\ndir_install=" + dirInstall + "\r\n";
}

// Every byte value, repeated: a lost, moved or altered byte anywhere shows.
std::string AllByteValues(int repeats) {
  std::string bytes;
  for (int r = 0; r < repeats; ++r)
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

std::string WithBackslash(std::string path) {
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

std::string CurrentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return ReplaceAll(std::string(info->test_suite_name()) + "-" + info->name(), "/", "-");
}

std::vector<LONG> ZeroThenOneToCountThenZero(LONG count) {
  std::vector<LONG> positions{0};
  for (LONG i = 1; i <= count; ++i) positions.push_back(i);
  positions.push_back(0);
  return positions;
}

bool NoVisibleMainWindow(const Process& process) {
  return FindTopLevel(process.Id(), WindowFilter{kMainWindowClass, std::nullopt, true}) == nullptr;
}

enum class Icon { None, Shown };
enum class MainWindowWhileShown { Hidden, Any };

// Waits for the process's next dialog, checks its caption, its one text and its icon (and
// that the main window is not shown yet, when asked), then answers it with OK.
void AnswerDialog(const Process& process, const std::string& caption, const std::string& text,
                  Icon icon, MainWindowWhileShown main = MainWindowWhileShown::Any) {
  HWND dialog = WaitForDialog(process);
  ASSERT_NE(dialog, nullptr) << "no dialog showing: " << text;
  const DialogInfo d = ReadDialog(dialog);
  EXPECT_EQ(d.caption, caption);
  EXPECT_EQ(d.texts, std::vector<std::string>{text});
  EXPECT_EQ(d.hasIcon, icon == Icon::Shown);
  if (main == MainWindowWhileShown::Hidden) {
    EXPECT_TRUE(NoVisibleMainWindow(process));
  }
  ASSERT_TRUE(DismissDialog(dialog));
}

// Wine's shell shows an opened folder in a window of its own, captioned with the folder's name,
// in a program that the installer started.
HWND WaitForShellWindow(const Process& setup, const std::string& caption) {
  const DWORD start = GetTickCount();
  for (;;) {
    for (DWORD pid : DescendantsOf(setup.Id())) {
      for (HWND window : TopLevelWindows(pid)) {
        if (IsWindowVisible(window) && TextOf(window) == caption) return window;
      }
    }
    if (GetTickCount() - start > kDefaultTimeoutMs) return nullptr;
    Sleep(50);
  }
}

class InstallerTest : public ::testing::Test {
 protected:
  InstallerTest() : box_(CurrentTestName()) {}

  void WriteData(const std::vector<dat::MemoryEntry>& entries) {
    WriteBytes(box_.Path("game.dat"), dat::BuildArchive(entries));
  }
  Process StartSetup() const { return Process::Launch(box_.AddSetup()); }
  // "{box}" in a scenario's paths stands for the sandbox folder.
  std::string Expand(const std::string& path) const {
    return ReplaceAll(path, "{box}", box_.Dir());
  }
  static std::unique_ptr<ProgressRecorder> RecordProgress(const Process& setup,
                                                          const MainWindow& w) {
    return std::make_unique<ProgressRecorder>(setup, GetWindowThreadProcessId(w.window, nullptr),
                                              WinePath(E2E_PROGRESS_HOOK));
  }

  Sandbox box_;
};

// ---------------------------------------------------------------------------------------------
// Runs that go through to the end: every safe entry written byte for byte, the bar through
// 1..Count and back to 0, exit code 0.

struct CompleteRun {
  const char* name;
  std::vector<dat::MemoryEntry> entries;
  std::string caption;
  std::string shownFolder;  // the folder field at start, which is also where the files go
  bool untickGoDir;
  bool closeDuringRun;
  std::set<std::string> skipped;          // entries that must not be written
  std::vector<std::string> mustNotExist;  // where the skipped ones would have landed
};

// Scenarios print as their names in test output.
void PrintTo(const CompleteRun& run, std::ostream* os) { *os << run.name; }

std::vector<dat::MemoryEntry> TypicalGame() {
  return {{"options.setup.txt", OptionsText(kGameName, "{pfile}{name}"), false},
          {"bin\\game.exe", AllByteValues(64), true}};
}

std::vector<dat::MemoryEntry> ManyFiles(int files) {
  std::vector<dat::MemoryEntry> entries{
      {"options.setup.txt", OptionsText("Many", "{cur}target"), false}};
  for (int i = 0; i < files; ++i) {
    const std::string name =
        "data\\d" + std::to_string(i % 10) + "\\f" + std::to_string(i) + ".bin";
    entries.push_back({name, name + AllByteValues(1 + i % 3), i % 2 == 0});
  }
  return entries;
}

std::vector<CompleteRun> CompleteRuns() {
  const bool untick = true, keepTicked = false, close = true, noClose = false;
  return {
      {"TypicalRun", TypicalGame(), kGameName, kProgramFilesGame, untick, noClose, {}, {}},
      {"TypicalRunOpeningTheFolder",
       TypicalGame(),
       kGameName,
       kProgramFilesGame,
       keepTicked,
       noClose,
       {},
       {}},
      {"UnsafeNamesAreSkipped",
       {{"options.setup.txt", OptionsText("Safe", "{cur}target"), false},
        {"first.txt", "first", false},
        {"..\\evil.txt", "evil", false},
        {"sub\\ok.txt", "ok", true},
        {"C:\\e2e-evil.txt", "evil", false},
        {"a\\..\\..\\escape.txt", "evil", false},
        {"last.txt", "last", false}},
       "Safe",
       "{box}target",
       untick,
       noClose,
       {"..\\evil.txt", "C:\\e2e-evil.txt", "a\\..\\..\\escape.txt"},
       {"{box}evil.txt", "C:\\e2e-evil.txt", "{box}escape.txt", "{box}target\\a"}},
      {"CloseRequestDuringTheRunWaitsForItsEnd",
       ManyFiles(300),
       "Many",
       "{box}target",
       untick,
       close,
       {},
       {}},
  };
}

class CompleteRunTest : public InstallerTest, public ::testing::WithParamInterface<CompleteRun> {};

TEST_P(CompleteRunTest, WritesEverySafeEntryAndExitsWithZero) {
  const CompleteRun& c = GetParam();
  WriteData(c.entries);
  const std::string shown = Expand(c.shownFolder);
  const std::string root = WithBackslash(shown);
  RemoveTree(root);  // the typical runs install outside the sandbox
  Process setup = StartSetup();
  const MainWindow w = WaitForMainWindow(setup);
  ASSERT_TRUE(w.Complete());
  EXPECT_EQ(TextOf(w.window), c.caption);
  EXPECT_EQ(TextOf(w.edDir), shown);
  // A fixed window with a system menu and a minimise button only.
  const LONG style = GetWindowLongA(w.window, GWL_STYLE);
  EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME),
            WS_SYSMENU | WS_MINIMIZEBOX);
  EXPECT_EQ(ReadControl(w.chGoDir).checked, BST_CHECKED);
  if (c.untickGoDir) {
    ASSERT_TRUE(SetChecked(w.chGoDir, false));
  }

  auto progress = RecordProgress(setup, w);
  if (c.closeDuringRun) progress->PauseAt(1);
  Click(w.butInstall);
  if (c.closeDuringRun) {
    // Held right after the first file, so the request is known to arrive during the run.
    ASSERT_TRUE(progress->WaitPaused());
    PostClose(w.window);
    progress->Resume();
  }
  EXPECT_EQ(setup.WaitExit(), std::optional<DWORD>(0));

  for (const auto& e : c.entries) {
    if (c.skipped.count(e.name)) continue;
    EXPECT_EQ(ReadBytes(root + e.name), e.bytes) << e.name;
  }
  for (const auto& path : c.mustNotExist) {
    EXPECT_FALSE(FileExists(Expand(path)) || FolderExists(Expand(path))) << path;
    RemoveTree(Expand(path));
  }
  const auto count = static_cast<LONG>(c.entries.size());
  EXPECT_EQ(progress->Positions(), ZeroThenOneToCountThenZero(count));
  ASSERT_FALSE(progress->Samples().empty());
  EXPECT_EQ(progress->Samples().back().high, count);

  if (c.untickGoDir) {
    // Nothing was opened: the installer started no program at all (the shell's browser of an
    // opened folder is one, which outlives the installer).
    EXPECT_EQ(DescendantsOf(setup.Id()), std::vector<DWORD>{}) << "a program was started";
  } else {
    HWND shell = WaitForShellWindow(setup, kGameName);
    EXPECT_NE(shell, nullptr) << "the folder was not opened";
    if (shell) {
      PostClose(shell);
      WaitGone(shell);
    }
  }
  if (root.compare(0, box_.Dir().size(), box_.Dir()) != 0) RemoveTree(root);
}

INSTANTIATE_TEST_SUITE_P(Installer, CompleteRunTest, ::testing::ValuesIn(CompleteRuns()),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef E2E_MKDAT
// The sample product as the build's mkdat.exe packs it installs as exactly its source tree.
TEST_F(InstallerTest, SamplePackedByMkdatInstallsAsItsSourceTree) {
  const std::string source = WithBackslash(WinePath(E2E_SAMPLE_SOURCE));
  Process mkdat =
      Process::Launch(WinePath(E2E_MKDAT), box_.Dir(),
                      {"pack", WinePath(E2E_SAMPLE_SOURCE), "-o", box_.Path("demo.dat"), "-q"});
  ASSERT_EQ(mkdat.WaitExit(), std::optional<DWORD>(0)) << "mkdat pack " << source;
  const std::string root = box_.Path("target\\");

  Process setup = StartSetup();
  const MainWindow w = WaitForMainWindow(setup);
  ASSERT_TRUE(w.Complete());
  EXPECT_EQ(TextOf(w.window), kDemoName);
  EXPECT_EQ(TextOf(w.edDir), std::string("C:\\Program Files\\") + kDemoName);
  ASSERT_TRUE(SetText(w.edDir, root));  // with its own trailing backslash
  ASSERT_TRUE(SetChecked(w.chGoDir, false));
  auto progress = RecordProgress(setup, w);
  Click(w.butInstall);
  EXPECT_EQ(setup.WaitExit(), std::optional<DWORD>(0));

  const std::set<std::string> files = ListTree(source);
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(ListTree(root), files);
  LONG fileCount = 0;
  for (const auto& file : files) {
    if (file.back() == '\\') continue;  // a folder
    ++fileCount;
    if (file == "options.setup.txt") continue;  // packed in code page 1251, compared below
    EXPECT_EQ(ReadBytes(root + file), ReadBytes(source + file)) << file;
  }
  const auto options = ReadBytes(root + "options.setup.txt");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->rfind(std::string("name=") + kDemoName, 0), 0u) << *options;
  EXPECT_EQ(progress->Positions(), ZeroThenOneToCountThenZero(fileCount));
}
#endif

// ---------------------------------------------------------------------------------------------
// Start-up failures.

TEST_F(InstallerTest, WithoutDataFileShowsMessageAndExitsWithOne) {
  Process setup = StartSetup();
  HWND dialog = WaitForDialog(setup);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ReadDialog(dialog).buttons, std::vector<std::string>{"OK"});
  ASSERT_NO_FATAL_FAILURE(
      AnswerDialog(setup, kAppTitle, kNoDataFile, Icon::None, MainWindowWhileShown::Hidden));
  EXPECT_EQ(setup.WaitExit(), std::optional<DWORD>(1));
}

TEST_F(InstallerTest, BadSignatureIsReportedTwiceAndTheWindowShowsTheDesignCaption) {
  // Only the last signature byte differs.
  WriteBytes(box_.Path("game.dat"), "BMX" + std::string(40, '\0'));
  Process setup = StartSetup();

  ASSERT_NO_FATAL_FAILURE(
      AnswerDialog(setup, kAppTitle, kBadSignature, Icon::None, MainWindowWhileShown::Hidden));
  // The general error report of the failed open, with the dot added.
  ASSERT_NO_FATAL_FAILURE(AnswerDialog(setup, kAppTitle, kArchiveInitFailed, Icon::Shown));

  const MainWindow w = WaitForMainWindow(setup);
  ASSERT_TRUE(w.Complete());
  EXPECT_EQ(TextOf(w.window), kAppTitle);
  EXPECT_EQ(TextOf(w.edDir), "");
  Click(w.butClose);
  EXPECT_EQ(setup.WaitExit(), std::optional<DWORD>(0));
}

// ---------------------------------------------------------------------------------------------
// Failures of the run itself.

TEST_F(InstallerTest, FolderThatCannotBeCreatedGivesTheWarningAndChangesNothing) {
  WriteData(
      {{"options.setup.txt", OptionsText(kGameName, "{cur}target"), false}, {"a.txt", "a", false}});
  WriteBytes(box_.Path("file.txt"), "a plain file");
  Process setup = StartSetup();
  const MainWindow w = WaitForMainWindow(setup);
  ASSERT_TRUE(w.Complete());
  // A folder cannot be made beneath a file.
  ASSERT_TRUE(SetText(w.edDir, box_.Path("file.txt\\sub")));
  Click(w.butInstall);

  ASSERT_NO_FATAL_FAILURE(AnswerDialog(setup, kWarningCaption, kCannotCreateFolder, Icon::Shown));

  for (HWND control : {w.butInstall, w.butClose, w.butDirSel, w.edDir, w.chGoDir})
    EXPECT_TRUE(ReadControl(control).enabled) << ReadControl(control).text;
  EXPECT_EQ(TextOf(w.edDir), box_.Path("file.txt\\sub"));
  EXPECT_EQ(ReadBytes(box_.Path("file.txt")), "a plain file");
  EXPECT_FALSE(FolderExists(box_.Path("target")));
  Click(w.butClose);
  EXPECT_EQ(setup.WaitExit(), std::optional<DWORD>(0));
}

// ---------------------------------------------------------------------------------------------
// The folder picker, with OLE as the program entry initialises it.

TEST_F(InstallerTest, BrowseShowsThePickerAndACancelKeepsTheTypedFolder) {
  WriteData({{"options.setup.txt", OptionsText(kGameName, "{cur}target"), false}});
  Process setup = StartSetup();
  const MainWindow w = WaitForMainWindow(setup);
  ASSERT_TRUE(w.Complete());
  const std::string typed = box_.Path("typed by hand");
  ASSERT_TRUE(SetText(w.edDir, typed));
  Click(w.butDirSel);

  HWND picker = WaitForDialog(setup);
  ASSERT_NE(picker, nullptr) << "no folder picker";
  const DialogInfo shown = ReadDialog(picker);
  EXPECT_NE(std::find(shown.texts.begin(), shown.texts.end(), kBrowseTitle), shown.texts.end())
      << "the picker's title";
  PostMessageA(picker, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  ASSERT_TRUE(WaitGone(picker));

  // Read once the click handler has returned: the window answers after it.
  EXPECT_EQ(TextOf(w.edDir), typed);
  Click(w.butClose);
  EXPECT_EQ(setup.WaitExit(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace e2e
