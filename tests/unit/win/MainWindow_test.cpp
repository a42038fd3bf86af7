// The installer window in-process: start-up from a data file beside the test program, the
// installation run, the error report at the dispatch point, and the keyboard rules.
#include <windows.h>
// These need windows.h before them.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/codec/DatFormat.h"
#include "archive/reader/DatPack.h"
#include "archive/writer/DatWriter.h"
#include "forms/Application.h"
#include "forms/CheckBox.h"
#include "forms/GdiObject.h"
#include "installer/uMain.h"
#include "rtl/FileRoutines.h"
#include "tests/unit/support/TestSupport.h"
#include "util/uUtils.h"

namespace {

using testing_support::Cp1251;

const std::string kGame = Cp1251("Игра");

// The plain messages and error reports of one test.
class Reports {
 public:
  // The reporter writes into this object's own vector, so the destructor has to take it off before
  // the vector is gone.
  Reports() {
    forms::Application.SetErrorReporter(
        [this](const std::string& text, const std::string&) { errors.push_back(text); });
  }
  ~Reports() { forms::Application.SetErrorReporter(nullptr); }
  std::vector<std::string> errors;
  testing_support::MessageRecorder messages;
};

// A test first writes the data file and then makes the form, because the form's constructor
// already reads the file. Errors and messages are collected in reports instead of being shown.
class MainWindowTest : public ::testing::Test {
 protected:
  // The data file beside the test program is the one FormCreate finds.
  const std::string dataFile = uUtils::GetExeDir() + "setup_test.dat";

  // The archive is closed first, since Windows can refuse to delete a file that is still open. The
  // form belonged to the test body and is already destroyed here, so the application must forget
  // its pointer.
  void TearDown() override {
    dat::CloseArchive();
    DeleteFileA(dataFile.c_str());
    forms::Application.SetMainForm(nullptr);
  }
  void WriteData(const std::vector<dat::MemoryEntry>& entries) {
    testing_support::WriteBytes(dataFile, dat::BuildArchive(entries));
  }
  // The last field says whether the entry's bytes are stored scrambled.
  static dat::MemoryEntry Options(const std::string& text) {
    return {"options.setup.txt", text, false};
  }
  // Sends the parent the notification a clicked button would send. SendMessageA returns after the
  // handler has finished, so a whole installation run is over when Click returns and its results
  // can be checked at once.
  static void Click(TfrmMain& form, forms::TButton& button) {
    SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button.Handle()), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button.Handle()));
  }
  static std::string ClassName(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
  }

  Reports reports;
};

TEST_F(MainWindowTest, StartUpFillsCaptionAndFolderFromOptions) {
  // The key is written in capitals here and as "name" in other tests, and both must match. {cur}
  // stands for the program's folder including its final backslash, so the game's name can follow
  // it directly.
  WriteData({Options("NAME=" + kGame + "\r\ndir_install={cur}" + kGame + "\r\n")});
  TfrmMain form;
  EXPECT_EQ(ClassName(form.Handle()), "TfrmMain");
  EXPECT_EQ(form.Text(), kGame);
  EXPECT_EQ(form.edDir.Text(), uUtils::GetExeDir() + kGame);
  EXPECT_TRUE(form.chGoDir.Checked());
  EXPECT_EQ(form.butInstall.Text(), Cp1251("Установить"));
  EXPECT_EQ(form.lbTitle.Text(), Cp1251("Укажите каталог и нажмите кнопку \"Установить\""));
  EXPECT_EQ(ClassName(form.Progress.Handle()), "msctls_progress32");
  EXPECT_TRUE(reports.messages.Messages().empty());
  EXPECT_TRUE(reports.errors.empty());
  EXPECT_EQ(dat::DatPack.Count, 0) << "the archive is closed after start-up";
}

// The dialog manager turns Enter and Escape into commands with the ids IDOK and IDCANCEL. A
// control with one of these ids would seem clicked by such a key.
TEST_F(MainWindowTest, NoControlUsesTheDialogManagersCommandIds) {
  WriteData({Options("name=x\r\n")});
  TfrmMain form;
  for (HWND child = GetWindow(form.Handle(), GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    EXPECT_NE(GetDlgCtrlID(child), IDOK);
    EXPECT_NE(GetDlgCtrlID(child), IDCANCEL);
  }
}

// A check box's width on the screen and its caption's extent in the control's own font.
struct CheckBoxFit {
  // In pixels; left is relative to the parent's client area and caption is the text alone, without
  // the check mark.
  int left, width, caption, clientWidth;
};
CheckBoxFit MeasureCheckBox(HWND box, const std::string& caption) {
  RECT rect{};
  GetWindowRect(box, &rect);
  // Maps both corners of the rectangle from the screen to the parent's client area, so that left
  // can be compared with the client width.
  MapWindowPoints(nullptr, GetParent(box), reinterpret_cast<POINT*>(&rect), 2);
  RECT client{};
  GetClientRect(GetParent(box), &client);
  // The extent depends on the font selected into the device context, so the control is asked for
  // its own.
  forms::TWindowDC dc(box, reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32A(dc.Get(), caption.c_str(), static_cast<int>(caption.size()), &extent);
  // A client rectangle starts at 0, so its right edge is the width.
  return {rect.left, rect.right - rect.left, extent.cx, client.right};
}

TEST_F(MainWindowTest, GoDirCaptionFitsItsCheckBoxInsideTheWindow) {
  WriteData({Options("name=x\r\n")});
  TfrmMain form;
  const std::string caption = Cp1251("Перейти в каталог с программой после установки");
  ASSERT_EQ(form.chGoDir.Text(), caption);
  const CheckBoxFit fit = MeasureCheckBox(form.chGoDir.Handle(), caption);
  EXPECT_GE(fit.width, GetSystemMetrics(SM_CXMENUCHECK) + fit.caption) << "caption cut";
  // The caption may widen the box but not narrow it below its design width of 305, scaled like the
  // rest of the form.
  EXPECT_GE(fit.width, form.ScaleFactor()(305));
  EXPECT_LE(fit.left + fit.width, fit.clientWidth);
  // The widened size must also be known to the control object, not just to its window.
  EXPECT_EQ(fit.width, form.chGoDir.Bounds().Width);
}

// Another check box on the same window: a short caption keeps the design width, one longer
// than the window stops at its edge, one that fits is shown whole.
TEST_F(MainWindowTest, CheckBoxWidensToItsCaptionWithinDesignWidthAndClientArea) {
  WriteData({Options("name=x\r\n")});
  TfrmMain form;
  const std::string goDir = Cp1251("Перейти в каталог с программой после установки");
  const struct {
    std::string caption;
    int designWidth;
  } cases[] = {{"OK", 100}, {goDir + " " + goDir + " " + goDir, 100}, {goDir, 20}};
  for (const auto& c : cases) {
    // Each pass makes its own box, which goes out of scope before the next one is made at the same
    // place.
    forms::TCheckBox box(&form, {32, 160, c.designWidth, 17}, c.caption);
    const CheckBoxFit fit = MeasureCheckBox(box.Handle(), c.caption);
    const int design = form.ScaleFactor()(c.designWidth);
    const int needed = GetSystemMetrics(SM_CXMENUCHECK) + fit.caption;
    SCOPED_TRACE(c.caption);
    EXPECT_GE(fit.width, design);
    EXPECT_LE(fit.left + fit.width, fit.clientWidth);
    // Either the whole caption fits or the box ends exactly at the window's edge. Say left is 32
    // and the client width 400: a need of 300 ends at 332 and must be granted in full, a need of
    // 900 would end at 932, so the box has to stop at 400.
    if (fit.left + needed <= fit.clientWidth) {
      EXPECT_GE(fit.width, needed);
    } else {
      EXPECT_EQ(fit.left + fit.width, fit.clientWidth);
    }
    // With the check above this pins the width from both sides: a caption that needs less than the
    // design width changes nothing.
    if (needed <= design) {
      EXPECT_EQ(fit.width, design);
    }
  }
}

TEST_F(MainWindowTest, TabOrderFollowsTheDesign) {
  WriteData({Options("name=x\r\n")});
  TfrmMain form;
  std::vector<HWND> order;
  HWND first = GetNextDlgTabItem(form.Handle(), nullptr, FALSE);
  // GetNextDlgTabItem wraps round after the last control, so meeting the first one again ends the
  // walk.
  for (HWND h = first; h && (order.empty() || h != first);
       h = GetNextDlgTabItem(form.Handle(), h, FALSE)) {
    order.push_back(h);
    // Ends a walk that circles without coming back to its start; the eleven windows then differ
    // from the expected five and the test fails.
    if (order.size() > 10) break;
  }
  const std::vector<HWND> expected{form.butClose.Handle(), form.butInstall.Handle(),
                                   form.edDir.Handle(), form.chGoDir.Handle(),
                                   form.butDirSel.Handle()};
  EXPECT_EQ(order, expected);
}

TEST_F(MainWindowTest, KeyWithSpaceAfterItDoesNotMatchAndDataNameIsUsed) {
  // The space makes the key "name " instead of "name", so the option counts as absent. The title
  // falls back to the data file's name without its extension, and the folder to the program's own.
  WriteData({Options("name = " + kGame + "\r\n")});
  TfrmMain form;
  EXPECT_EQ(form.Text(), "setup_test");
  EXPECT_EQ(form.edDir.Text(), uUtils::GetExeDir());
}

TEST_F(MainWindowTest, MissingOptionsAreReportedAndDefaultsUsed) {
  // The archive is valid but has no options entry. That is a message and not a Halt: the form is
  // still made.
  WriteData({{"bin\\a.txt", "a", false}});
  TfrmMain form;
  ASSERT_EQ(reports.messages.Messages().size(), 1u);
  EXPECT_EQ(reports.messages.Messages()[0], Cp1251("Не найден файл ") + "\r\noptions.setup.txt");
  EXPECT_EQ(form.Text(), "setup_test");
  EXPECT_EQ(form.edDir.Text(), uUtils::GetExeDir());
}

TEST_F(MainWindowTest, NoDataFileShowsMessageAndHaltsWithOne) {
  // A file left behind by an interrupted run would be found at start-up and hide the case tested.
  DeleteFileA(dataFile.c_str());
  const std::optional<forms::EHalt> halt = testing_support::ExpectThrows<forms::EHalt>(
      [] { TfrmMain form; }, "a Halt before the window comes into being");
  // Stops the test here if nothing was thrown, because the next line reads the exception out of
  // the optional.
  ASSERT_TRUE(halt);
  EXPECT_EQ(halt->ExitCode(), 1);
  ASSERT_EQ(reports.messages.Messages().size(), 1u);
  EXPECT_EQ(reports.messages.Messages()[0], Cp1251("Не обнаружен файл с данными."));
}

TEST_F(MainWindowTest, ErrorInFormCreateIsReportedAndWindowKeepsDesignState) {
  // Wrong first bytes lead to two texts on two ways: the cause as a plain message, then the
  // exception through the general error reporter, which adds the final dot. The constructor still
  // completes, with the caption and the empty folder of the design.
  testing_support::WriteBytes(dataFile, "XYZ and more bytes");
  TfrmMain form;
  ASSERT_EQ(reports.messages.Messages().size(), 1u);
  EXPECT_EQ(reports.messages.Messages()[0], Cp1251("Неверная сигнатура архива"));
  ASSERT_EQ(reports.errors.size(), 1u);
  EXPECT_EQ(reports.errors[0], Cp1251("Ошибка иницилизации архива") + ".");
  EXPECT_EQ(form.Text(), "Setup");
  EXPECT_EQ(form.edDir.Text(), "");
}

class InstallRunTest : public MainWindowTest {
 protected:
  // The main window, set to install into folder without opening it afterwards.
  std::unique_ptr<TfrmMain> OpenWindow(const std::string& folder) {
    // On the heap, so that the pointer given to the application stays valid when the form is
    // handed to the caller. WriteData must have been called before, as the constructor reads the
    // file.
    auto form = std::make_unique<TfrmMain>();
    forms::Application.SetMainForm(form.get());
    form->chGoDir.SetChecked(false);
    form->edDir.SetText(folder);
    return form;
  }
  testing_support::TempDir target;
};

TEST_F(InstallRunTest, WritesEveryEntrySkipsUnsafeNamesAndCloses) {
  // The length is given because the bytes contain a zero, which would otherwise end the string
  // after "MZ".
  WriteData({Options("name=x\r\n"),
             {"bin\\game.exe", std::string("MZ\0\1", 4), true},
             {"..\\evil.txt", "evil", false},
             {"sub\\deep\\file.txt", "deep", false},
             {"CON", "device", false},
             {"a\\x:stream", "stream", false},
             {"readme.txt", "first", false},
             {"readme.txt", "second", false}});
  // The folder does not exist yet and lies one level below the temporary one. An entry that
  // climbed out with "..\" would land in target.Path(), where the test looks for it.
  const std::string folder = target.Path() + "App";
  std::unique_ptr<TfrmMain> window = OpenWindow(folder);
  TfrmMain& form = *window;
  Click(form, form.butInstall);

  // The text after << is evaluated on failure alone, so errors[0] is not touched while the list is
  // empty.
  EXPECT_TRUE(reports.errors.empty()) << reports.errors[0];
  EXPECT_EQ(testing_support::ReadBytes(folder + "\\bin\\game.exe"), std::string("MZ\0\1", 4));
  EXPECT_EQ(testing_support::ReadBytes(folder + "\\sub\\deep\\file.txt"), "deep");
  // Of two entries with the same name the later one replaces the earlier.
  EXPECT_EQ(testing_support::ReadBytes(folder + "\\readme.txt"), "second");
  EXPECT_EQ(testing_support::ReadBytes(folder + "\\options.setup.txt"), "name=x\r\n");
  EXPECT_FALSE(rtl::FileExists(target.Path() + "evil.txt"));
  // An unsafe name is skipped before its folders are made, so not even "a" is left behind.
  EXPECT_FALSE(rtl::DirectoryExists(folder + "\\a"));
  // With FALSE the message returns the upper limit. It is 8, the number of entries in the archive,
  // so the skipped ones count as well.
  EXPECT_EQ(SendMessageA(form.Progress.Handle(), PBM_GETRANGE, FALSE, 0), 8);
  EXPECT_EQ(form.Progress.Position(), 0);
  EXPECT_TRUE(forms::Application.Terminated()) << "the run ends with a close request";
  EXPECT_TRUE(IsWindow(form.Handle())) << "the window stays until the loop ends";
  EXPECT_EQ(dat::DatPack.Count, 0);
}

// Each position the bar was set to, as this thread's message hook sees it once the control has
// handled it: the bar observed from outside, as the test driver observes the installer's.
class BarWatch {
 public:
  using Seen = std::function<void(int position)>;
  BarWatch(HWND bar, Seen seen) : bar_(bar), seen_(std::move(seen)) {
    // A hook procedure gets no pointer of its own to work with, so it finds the watch through this
    // static. That allows one watch at a time.
    current_ = this;
    // Limited to this thread, where the form's messages are handled; a hook procedure inside the
    // own process needs no module handle.
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, &Hook, nullptr, GetCurrentThreadId());
    EXPECT_NE(hook_, nullptr);
  }
  ~BarWatch() {
    // Unhooked before the pointer is cleared and the members are destroyed, so no late message
    // reaches a dead watch.
    if (hook_) UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  // The hook and the static pointer belong to one object; a copy would unhook a second time.
  BarWatch(const BarWatch&) = delete;
  BarWatch& operator=(const BarWatch&) = delete;

  // In the order seen, with repeated values kept, so a position set twice would show.
  std::vector<int> positions;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && current_ && call->hwnd == current_->bar_ &&
        call->message == PBM_SETPOS) {
      // Asks the control instead of reading the message's parameter, so the value is the one the
      // bar really took. The query is not a PBM_SETPOS and therefore adds no entry itself.
      const auto position = static_cast<int>(SendMessageA(current_->bar_, PBM_GETPOS, 0, 0));
      current_->positions.push_back(position);
      current_->seen_(position);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline BarWatch* current_ = nullptr;
  HWND bar_;
  Seen seen_;
  HHOOK hook_ = nullptr;
};

// Returns one entry more than asked for: the options come first, then f0.txt, f1.txt and so on.
// File i holds i + 1 letters, and those with an odd number are scrambled, so both kinds take
// turns.
std::vector<dat::MemoryEntry> SmallFiles(int files) {
  std::vector<dat::MemoryEntry> entries{{"options.setup.txt", "name=x\r\n", false}};
  for (int i = 0; i < files; ++i)
    entries.push_back({"f" + std::to_string(i) + ".txt", std::string(1 + i, 'a'), i % 2 == 1});
  return entries;
}

// The bar is set after each file, to its number, and back to 0 at the end.
TEST_F(InstallRunTest, TheBarIsSetAfterEachFile) {
  const std::vector<dat::MemoryEntry> entries = SmallFiles(4);
  WriteData(entries);
  std::unique_ptr<TfrmMain> window = OpenWindow(target.Path());
  const auto count = static_cast<int>(entries.size());
  BarWatch watch(window->Progress.Handle(), [&](int position) {
    // The reset at the end stands for no file.
    if (position == 0) return;
    SCOPED_TRACE(position);
    // Positions count from 1 and the entries from 0. At position 2 entries[1], f0.txt, must be
    // there, and entries[2], f1.txt, must not be there yet.
    EXPECT_TRUE(rtl::FileExists(target.File(entries[static_cast<size_t>(position) - 1].name)));
    // At the last position there is no next entry to look up.
    if (position < count) {
      EXPECT_FALSE(rtl::FileExists(target.File(entries[static_cast<size_t>(position)].name)));
    }
  });
  Click(*window, window->butInstall);

  EXPECT_TRUE(reports.errors.empty()) << reports.errors[0];
  EXPECT_EQ(watch.positions, (std::vector<int>{1, 2, 3, 4, 5, 0}));
  // Switching a window's redraw off with WM_SETREDRAW takes WS_VISIBLE out of its style and
  // switching it on puts it back. The style is read directly because IsWindowVisible would also
  // depend on the parent, which is not shown here.
  EXPECT_TRUE(GetWindowLongA(window->Progress.Handle(), GWL_STYLE) & WS_VISIBLE)
      << "its redraw is back on";
}

// A close request noted while a run of small files goes on (between two of them) does not
// stop it: every file is written and the bar still goes through to its end, then the loop ends.
TEST_F(InstallRunTest, CloseRequestDuringARunOfSmallFilesTakesEffectAfterIt) {
  const std::vector<dat::MemoryEntry> entries = SmallFiles(6);
  WriteData(entries);
  std::unique_ptr<TfrmMain> window = OpenWindow(target.Path());
  bool notedBeforeTheSecondFile = false;
  BarWatch watch(window->Progress.Handle(), [&](int position) {
    if (position == 1) {
      // Posted and not sent: the request waits in the queue until the run processes its messages,
      // instead of being handled inside the hook.
      PostMessageA(window->Handle(), WM_CLOSE, 0, 0);
      Sleep(150);  // the run processes its messages again before the next file
    }
    // Read at this point because a finished run asks for the close by itself. Terminated() would
    // be true at the end even if the posted request had been ignored.
    if (position == 2) notedBeforeTheSecondFile = forms::Application.Terminated();
  });
  Click(*window, window->butInstall);

  EXPECT_TRUE(notedBeforeTheSecondFile) << "the request was not noted during the run";
  EXPECT_TRUE(reports.errors.empty()) << reports.errors[0];
  for (const dat::MemoryEntry& e : entries)
    EXPECT_EQ(testing_support::ReadBytes(target.File(e.name)), e.bytes) << e.name;
  // Seven entries, the options and six files, and then the reset.
  EXPECT_EQ(watch.positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0}));
  EXPECT_TRUE(forms::Application.Terminated());
  EXPECT_TRUE(IsWindow(window->Handle()));
}

TEST_F(InstallRunTest, EmptyFolderTextIsReportedAndTheWindowStaysIdle) {
  WriteData({Options("name=x\r\n")});
  std::unique_ptr<TfrmMain> window = OpenWindow("");
  TfrmMain& form = *window;
  Click(form, form.butInstall);

  ASSERT_EQ(reports.errors.size(), 1u);
  EXPECT_EQ(reports.errors[0], "Unable to create directory.");
  // The refused folder leaves the controls usable for another try, unlike an error after the run
  // has begun, which leaves them disabled.
  EXPECT_TRUE(form.butInstall.Enabled());
  EXPECT_TRUE(form.edDir.Enabled());
  EXPECT_FALSE(forms::Application.Terminated());
}

TEST_F(InstallRunTest, SlashNameGetsNoFolderCreatedAndStopsWhenItIsMissing) {
  // Folders are made for backslashes alone, so "sub" is not made and the file cannot be created in
  // it. The message shows the entry's name with its slash, as stored.
  WriteData({Options("name=x\r\n"), {"sub/file.txt", "s", false}});
  std::unique_ptr<TfrmMain> window = OpenWindow(target.Path());
  TfrmMain& form = *window;
  Click(form, form.butInstall);

  ASSERT_EQ(reports.errors.size(), 1u);
  EXPECT_EQ(reports.errors[0], "Cannot create file " + target.Path() + "sub/file.txt.");
  EXPECT_FALSE(rtl::DirectoryExists(target.File("sub")));
}

TEST_F(InstallRunTest, DataFileGoneSinceStartUpStopsWithErrorAndWritesNothing) {
  WriteData({Options("name=x\r\n"), {"a.txt", "a", false}});
  std::unique_ptr<TfrmMain> window = OpenWindow(target.Path());
  TfrmMain& form = *window;
  // Possible because start-up closes the archive when it has read the options; the run has to open
  // the file again.
  ASSERT_TRUE(DeleteFileA(dataFile.c_str()));
  Click(form, form.butInstall);

  ASSERT_EQ(reports.errors.size(), 1u);
  EXPECT_EQ(reports.errors[0], "Cannot open file " + dataFile + ".");
  EXPECT_FALSE(rtl::FileExists(target.Path() + "a.txt"));
  // A run stopped by an error does not unlock the window: the buttons and the folder field stay
  // disabled, and the check box stays enabled.
  EXPECT_FALSE(form.butInstall.Enabled());
  EXPECT_FALSE(form.butClose.Enabled());
  EXPECT_FALSE(form.butDirSel.Enabled());
  EXPECT_FALSE(form.edDir.Enabled());
  EXPECT_TRUE(form.chGoDir.Enabled());
  EXPECT_FALSE(forms::Application.Terminated());
}

TEST_F(MainWindowTest, EnterClicksOnlyAFocusedButtonAndEscapeDoesNothing) {
  WriteData({Options("name=x\r\n")});
  TfrmMain form;
  forms::Application.SetMainForm(&form);
  form.Show(SW_SHOWNORMAL);
  SetForegroundWindow(form.Handle());
  // Builds the key message by hand and passes it to the form as the message loop would. The result
  // true means the form has used up the key and it goes no further.
  auto key = [&](HWND focus, WPARAM vk) {
    SetFocus(focus);
    MSG msg{focus, WM_KEYDOWN, vk, 0, 0, {0, 0}};
    return form.PreTranslateMessage(msg);
  };
  ASSERT_EQ(GetFocus(), form.butClose.Handle()) << "the focus starts on butClose";
  // The first three keys are used up without effect: Enter outside a button presses no default
  // button, and Escape does not close. They come before the Enter on butClose, because that one
  // ends the application and the check for "not terminated" could not follow it.
  EXPECT_TRUE(key(form.edDir.Handle(), VK_RETURN));
  EXPECT_TRUE(key(form.chGoDir.Handle(), VK_RETURN));
  EXPECT_TRUE(key(form.butClose.Handle(), VK_ESCAPE));
  EXPECT_FALSE(forms::Application.Terminated());
  EXPECT_TRUE(key(form.butClose.Handle(), VK_RETURN));
  EXPECT_TRUE(forms::Application.Terminated());
}

TEST_F(MainWindowTest, CloseBoxIsARequestThatLeavesTheWindow) {
  WriteData({Options("name=x\r\n")});
  TfrmMain form;
  forms::Application.SetMainForm(&form);
  // The default handling of WM_CLOSE would destroy the window at once. Here it is just noted, so
  // the form and its handle stay valid.
  SendMessageA(form.Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(forms::Application.Terminated());
  EXPECT_TRUE(IsWindow(form.Handle()));
}

}  // namespace

// Large entries are copied to their files chunk by chunk; the bytes on disk must be exactly
// those of the whole-entry extraction, at and around the chunk size, scrambled or not.
struct ChunkedCase {
  int64_t size;
  bool scrambled;
};

// Printed by its fields: the listing shows no raw bytes (padding included) of the struct.
void PrintTo(const ChunkedCase& c, std::ostream* os) {
  *os << "size " << c.size << (c.scrambled ? " scrambled" : " plain");
}

// InstallRunTest already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class ChunkedInstallTest : public InstallRunTest,
                           public ::testing::WithParamInterface<ChunkedCase> {};

// A linear congruential generator, so the same size and seed give the same bytes on every run. The
// unsigned arithmetic wraps at 32 bits by definition, and the top eight bits become the byte: seed
// 1 gives 1103527590, whose top byte is 65, the letter A.
std::string PseudoRandomBytes(int64_t size, uint32_t seed) {
  std::string bytes(static_cast<size_t>(size), '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

TEST_P(ChunkedInstallTest, WritesTheEntryByteExact) {
  const ChunkedCase c = GetParam();
  const std::string payload = PseudoRandomBytes(c.size, static_cast<uint32_t>(c.size));
  // The small entry after the large one shows that the run goes on correctly once the chunks are
  // done.
  WriteData({Options("name=x\r\n"), {"big.bin", payload, c.scrambled}, {"after.txt", "b", false}});
  std::unique_ptr<TfrmMain> window = OpenWindow(target.Path());
  Click(*window, window->butInstall);

  EXPECT_TRUE(reports.errors.empty()) << reports.errors[0];
  // Compared inside EXPECT_TRUE so that a failure does not print the whole payload.
  EXPECT_TRUE(testing_support::ReadBytes(target.File("big.bin")) == payload);
  EXPECT_EQ(testing_support::ReadBytes(target.File("after.txt")), "b");
}

constexpr int64_t kChunk = dat::kCopyChunkSize;
// Covers an empty entry, one byte less than a chunk, exactly one, and one byte more, which leaves
// a last chunk of a single byte. 3 * kChunk + 5 takes three full chunks and a rest of 5 bytes.
INSTANTIATE_TEST_SUITE_P(AroundTheChunkSize, ChunkedInstallTest,
                         ::testing::Values(ChunkedCase{0, false}, ChunkedCase{kChunk - 1, false},
                                           ChunkedCase{kChunk, true},
                                           ChunkedCase{kChunk + 1, false},
                                           ChunkedCase{kChunk + 1, true},
                                           ChunkedCase{3 * kChunk + 5, true},
                                           ChunkedCase{3 * kChunk + 5, false}),
                         [](const ::testing::TestParamInfo<ChunkedCase>& info) {
                           // Size and kind together make the name unique, since some sizes occur
                           // in both kinds.
                           return "Size" + std::to_string(info.param.size) +
                                  (info.param.scrambled ? "Scrambled" : "Plain");
                         });

// An entry whose run reaches past the end of the file is broken: the run stops at it with the
// read error before its file exists, rather than writing zeros for the missing bytes.
TEST_F(InstallRunTest, EntryReachingPastTheEndOfTheFileStopsTheRunBeforeItsFile) {
  for (const bool scrambled : {false, true}) {
    const std::string stored = "abcdef";
    const int64_t size = kChunk + 100;  // more than the file holds after offset 15
    // The three records all point at the same six stored bytes. The first and the last fit within
    // the file and could be written, so a missing after.txt shows that the run stopped at the
    // broken entry and did not skip it.
    const std::string records =
        dat::EncodeRecord("first.txt", 6, dat::kHeaderSize, 0) +
        dat::EncodeRecord("tail.bin", size, dat::kHeaderSize, scrambled ? dat::kScrambledFlag : 0) +
        dat::EncodeRecord("after.txt", 1, dat::kHeaderSize, 0);
    // The file is put together by hand as header, stored bytes and records; the header holds the
    // offset at which the records begin, right after the six bytes.
    testing_support::WriteBytes(
        dataFile, dat::EncodeHeader(dat::kHeaderSize + static_cast<int64_t>(stored.size())) +
                      stored + records);

    std::unique_ptr<TfrmMain> window = OpenWindow(target.Path());
    Click(*window, window->butInstall);
    ASSERT_EQ(reports.errors.size(), 1u) << "scrambled: " << scrambled;
    EXPECT_EQ(reports.errors[0], "Stream read error.");
    EXPECT_EQ(testing_support::ReadBytes(target.File("first.txt")), stored);
    EXPECT_FALSE(rtl::FileExists(target.File("tail.bin")));
    EXPECT_FALSE(rtl::FileExists(target.File("after.txt")));
    // The bar stays at the last finished file; the return to 0 belongs to a completed run.
    EXPECT_EQ(window->Progress.Position(), 1);
    EXPECT_TRUE(GetWindowLongA(window->Progress.Handle(), GWL_STYLE) & WS_VISIBLE)
        << "its redraw is back on";
    // Clears up for the second pass: the application lets go of the form before it is destroyed,
    // and the archive is closed so that the data file can be written anew.
    forms::Application.SetMainForm(nullptr);
    window.reset();
    dat::CloseArchive();  // the stopped run leaves it open
    reports.errors.clear();
    // Emptied so that the second pass has to write the file itself to satisfy the check.
    testing_support::WriteBytes(target.File("first.txt"), "");
  }
}

// A close request that arrives while one long entry is being copied is noted between its
// chunks and takes effect only after the run: the file is complete.
TEST_F(InstallRunTest, CloseRequestDuringALongEntryStillCompletesTheRun) {
  const std::string payload = PseudoRandomBytes(24 * kChunk + 7, 7);
  // There is no options entry, so start-up shows its message about that. It goes into the recorded
  // messages, and the list of errors stays empty.
  WriteData({{"long.bin", payload, true}});
  std::unique_ptr<TfrmMain> window = OpenWindow(target.Path());
  // Posted before the click, the request waits in the queue: Click sends its message directly, so
  // the close is first seen when the run itself processes messages.
  PostMessageA(window->Handle(), WM_CLOSE, 0, 0);
  Click(*window, window->butInstall);

  EXPECT_TRUE(reports.errors.empty()) << reports.errors[0];
  EXPECT_TRUE(testing_support::ReadBytes(target.File("long.bin")) == payload);
  EXPECT_EQ(window->Progress.Position(), 0) << "the run went on to its end";
  EXPECT_TRUE(forms::Application.Terminated());
}
