#include "tests/hostile/HostileTest.h"

#include "rtl/WinHandle.h"
#include "tests/harness/uidriver/Actions.h"
#include "tests/harness/uidriver/Dialogs.h"
#include "tests/harness/uidriver/WindowQuery.h"

#ifndef HOSTILE_PROGRESS_HOOK
#error "HOSTILE_PROGRESS_HOOK: the path of progresshook.dll, set by the build"
#endif

namespace hostile {
namespace {

using namespace uidriver;

// The roots compared before and after a run: all of drive C: (the prefix's drive_c, the
// sandbox included) and the top of drive Z:, the host's root. Wine keeps its registry in
// the prefix beside drive_c, outside the snapshot; in these runs it wrote nothing on drive C:
// of its own, so no path is ignored.
const std::vector<SnapshotRoot> kWatched = {{"C:\\", true}, {"Z:\\", false}};

}  // namespace

std::string OptionsText(const std::string& name, const std::string& dirInstall) {
  return "name=" + name + "\r\ndir_install=" + dirInstall + "\r\n";
}

std::string CurrentTestName() {
  // There is a current test only while one runs, so this cannot be called from static
  // initialisation.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("hostile-") + info->test_suite_name() + "-" + info->name();
  // Parameterised tests have slashes in their names, which would split a path: suite "All/Bar"
  // with test "Runs/0" becomes "hostile-All-Bar-Runs-0".
  for (char& c : name) c = c == '/' ? '-' : c;
  return name;
}

// A count of 3 gives 0, 1, 2, 3, 0, the form in which ProgressRecorder::Positions() reports such a
// run.
std::vector<LONG> ZeroThenOneToCountThenZero(LONG count) {
  std::vector<LONG> positions{0};
  for (LONG i = 1; i <= count; ++i) positions.push_back(i);
  positions.push_back(0);
  return positions;
}

void AddPinResource(const std::string& setup, const std::string& pin) {
  HANDLE update = BeginUpdateResourceA(setup.c_str(), FALSE);
  EXPECT_NE(update, nullptr) << "cannot add the pin to " << setup;
  if (update == nullptr) return;
  EXPECT_TRUE(UpdateResourceA(update, MAKEINTRESOURCEA(10), "PIN",
                              MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                              const_cast<char*>(pin.data()), static_cast<DWORD>(pin.size())));
  EXPECT_TRUE(EndUpdateResourceA(update, FALSE));
}

HostileTest::HostileTest() : box_(CurrentTestName()) {}

void HostileTest::WriteArchive(const std::string& bytes) const {
  e2e::WriteBytes(ArchivePath(), bytes);
}

void HostileTest::SnapshotBefore() { before_ = TakeSnapshot(kWatched); }

Process HostileTest::StartSetup() {
  const std::string setup = box_.AddSetup();
  if (pin_) AddPinResource(setup, *pin_);
  SnapshotBefore();
  return Process::Launch(setup);
}

std::optional<RunningSetup> HostileTest::StartAndPrepare(
    const std::string& folder, const std::vector<ExpectedDialog>& startupDialogs,
    DWORD windowTimeoutMs) {
  RunningSetup run{StartSetup(), {}, nullptr};
  AnswerDialogs(run.process, startupDialogs);
  // A failed ASSERT in AnswerDialogs only returns from that function, so the failure has to be
  // checked for here. Returning nothing destroys run, which also ends the program.
  if (::testing::Test::HasFatalFailure()) return std::nullopt;
  run.window = WaitForMainWindow(run.process, windowTimeoutMs);
  EXPECT_TRUE(run.window.Complete()) << "the main window did not appear";
  // ASSERT cannot be used in a function that returns a value, hence the EXPECT followed by an
  // explicit return.
  if (!run.window.Complete()) return std::nullopt;
  if (!folder.empty()) {
    EXPECT_TRUE(SetText(run.window.edDir, folder));
  }
  EXPECT_TRUE(SetChecked(run.window.chGoDir, false));
  // The hook is in place before the caller gets the window, so a run started afterwards is
  // recorded from its first progress message.
  run.progress = std::make_unique<ProgressRecorder>(
      run.process, GetWindowThreadProcessId(run.window.window, nullptr),
      e2e::WinePath(HOSTILE_PROGRESS_HOOK));
  return run;
}

void HostileTest::AnswerDialogs(const Process& process,
                                const std::vector<ExpectedDialog>& dialogs) {
  // Dialogs must come in the listed order, and each is dismissed before the next is awaited. Wrong
  // contents are reported but the dialog is still answered; a missing dialog or a failed dismissal
  // stops the sequence.
  for (const ExpectedDialog& expected : dialogs) {
    HWND dialog = WaitForDialog(process);
    ASSERT_NE(dialog, nullptr) << "no dialog showing: " << expected.text;
    const DialogInfo shown = ReadDialog(dialog);
    EXPECT_EQ(shown.caption, expected.caption);
    // The whole list is compared, so an additional text in the dialog fails too.
    EXPECT_EQ(shown.texts, std::vector<std::string>{expected.text});
    EXPECT_EQ(shown.hasIcon, expected.icon) << expected.text;
    ASSERT_TRUE(DismissDialog(dialog)) << expected.text;
  }
}

void HostileTest::ExpectStoppedWithControlsDisabled(const MainWindow& w) {
  EXPECT_TRUE(IsWindowVisible(w.window));
  for (HWND control : {w.butInstall, w.butClose, w.butDirSel, w.edDir})
    EXPECT_FALSE(ReadControl(control).enabled) << ReadControl(control).text;
  EXPECT_TRUE(ReadControl(w.chGoDir).enabled) << "the run leaves the check box as it was";
}

void HostileTest::ExpectNothingChangedOutside(const std::vector<std::string>& allowed) const {
  const Snapshot after = TakeSnapshot(kWatched);
  // Each change becomes its own failure, so one run lists them all; changes covered by allowed are
  // left to ChangesOutside to drop.
  for (const std::string& change : ChangesOutside(before_, after, allowed))
    ADD_FAILURE() << "outside the install folder: " << change;
}

}  // namespace hostile
