// The fixture of the hostile suites: a sandbox folder on the Wine prefix's drive C: with a
// copy of Setup.exe and the archive of the case, a snapshot of drive C: (and the top of
// drive Z:, the host's root) before the run, and the helpers that drive Setup.exe and check
// that nothing changed outside the install folder.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/Sandbox.h"
#include "tests/harness/uidriver/MainWindow.h"
#include "tests/harness/uidriver/Process.h"
#include "tests/harness/uidriver/ProgressRecorder.h"
#include "tests/hostile/Snapshot.h"
#include "tests/hostile/Texts.h"

namespace hostile {

// One dialog that a run must show: its caption, its one text and whether it has an icon.
struct ExpectedDialog {
  std::string caption;
  std::string text;
  bool icon = false;
};

// Setup.exe started, its window found, the folder field set and the check box cleared, the
// progress of its bar recorded from before the Install click.
struct RunningSetup {
  uidriver::Process process;
  uidriver::MainWindow window;
  std::unique_ptr<uidriver::ProgressRecorder> progress;
};

class HostileTest : public ::testing::Test {
 protected:
  HostileTest();

  void WriteArchive(const std::string& bytes) const;
  std::string ArchivePath() const { return box_.Path("game.dat"); }
  std::string InstallFolder() const { return box_.Path("target"); }

  // Takes the snapshot that ExpectNothingChangedOutside compares with.
  void SnapshotBefore();
  // Copies Setup.exe beside the archive (with pin as its resource "PIN" when one was given, a
  // distribution's Setup.exe), takes the snapshot and starts it.
  uidriver::Process StartSetup();
  void PinSetup(std::string pin) { pin_ = std::move(pin); }
  // StartSetup, then waits for the window (answering the start-up dialogs first), puts
  // folder into the folder field (unless empty), clears chGoDir and starts recording.
  std::optional<RunningSetup> StartAndPrepare(
      const std::string& folder, const std::vector<ExpectedDialog>& startupDialogs = {},
      DWORD windowTimeoutMs = uidriver::kDefaultTimeoutMs);

  // Answers the process's next dialogs in order, each checked on caption, text and icon.
  static void AnswerDialogs(const uidriver::Process& process,
                            const std::vector<ExpectedDialog>& dialogs);
  // Checks the run stopped on an error: the window still open, its four controls disabled,
  // the check box not.
  static void ExpectStoppedWithControlsDisabled(const uidriver::MainWindow& w);

  // Fails the test with every path outside allowed (and the ignored bookkeeping) that the
  // run added, removed or changed since StartSetup.
  void ExpectNothingChangedOutside(const std::vector<std::string>& allowed) const;

  e2e::Sandbox box_;

 private:
  Snapshot before_;
  std::optional<std::string> pin_;
};

std::string OptionsText(const std::string& name, const std::string& dirInstall);
// Adds pin to the program file setup as its resource "PIN" (RCDATA), with the system's own
// resource writer: what a distribution's build gives its Setup.exe.
void AddPinResource(const std::string& setup, const std::string& pin);
// The name of the running test, usable as a folder name.
std::string CurrentTestName();
std::vector<LONG> ZeroThenOneToCountThenZero(LONG count);
using e2e::ListTree;

}  // namespace hostile
