// uidriver: drives the installer's window from outside, for the demo, the benchmark and the
// screenshot script.
//
//   uidriver install [--exe] <Setup.exe> [--folder DIR] [--no-open] [--timeout S]
//       starts Setup.exe in its folder, waits for the main window, sets the folder, unticks
//       "open the folder afterwards" when asked, clicks Install and answers nothing else;
//       prints what it saw and returns Setup's exit code (2 on a driver failure). With
//       progresshook.dll beside uidriver.exe every position of the bar is recorded, otherwise
//       the bar is only sampled. The timeout bounds each wait, the whole run included.
//   uidriver wait-window [<Setup.exe>] [--timeout S]
//       with a program: starts it and leaves it running; then waits for a visible main window
//       (of any process without one) and prints its screen rectangle as
//       "window: LEFT TOP WIDTH HEIGHT".
//   uidriver close [--timeout S]
//       posts a close request to the visible main window and waits until it is gone.
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtl/FileRoutines.h"
#include "tests/harness/uidriver/Actions.h"
#include "tests/harness/uidriver/Console.h"
#include "tests/harness/uidriver/Dialogs.h"
#include "tests/harness/uidriver/MainWindow.h"
#include "tests/harness/uidriver/Process.h"
#include "tests/harness/uidriver/ProgressRecorder.h"
#include "tests/harness/uidriver/WindowQuery.h"
#include "util/SystemPaths_win.h"

namespace {

using namespace uidriver;

constexpr int kDriverFailure = 2;

struct Options {
  std::string command;
  std::string exe;
  std::string folder;
  bool noOpen = false;
  DWORD timeoutMs = kDefaultTimeoutMs;
};

[[noreturn]] void Usage() {
  PrintLine("usage: uidriver install [--exe] <Setup.exe> [--folder DIR] [--no-open] [--timeout S]");
  PrintLine("       uidriver wait-window [<Setup.exe>] [--timeout S]");
  PrintLine("       uidriver close [--timeout S]");
  std::exit(kDriverFailure);
}

Options Parse(int argc, char** argv) {
  if (argc < 2) Usage();
  Options o;
  o.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (arg == "--exe") {
      o.exe = value();
    } else if (arg == "--folder") {
      o.folder = value();
    } else if (arg == "--no-open") {
      o.noOpen = true;
    } else if (arg == "--timeout") {
      o.timeoutMs = static_cast<DWORD>(std::strtoul(value().c_str(), nullptr, 10) * 1000);
    } else if (!arg.empty() && arg[0] != '-' && o.exe.empty()) {
      o.exe = arg;
    } else {
      Usage();
    }
  }
  return o;
}

// A full path, so the program's folder is known whatever the caller's current folder.
std::string FullPath(const std::string& path) {
  const std::string full = uUtils::FullPathOf(path);
  return full.empty() ? path : full;
}

// The progress hook beside the driver records every position of the bar; without it the
// driver only samples the bar and may miss positions of a fast run.
std::unique_ptr<ProgressRecorder> HookProgress(const Process& setup, HWND window) {
  const std::string dll = rtl::ExtractFilePath(uUtils::GetProgramFileName()) + "progresshook.dll";
  if (GetFileAttributesA(dll.c_str()) == INVALID_FILE_ATTRIBUTES) return nullptr;
  try {
    return std::make_unique<ProgressRecorder>(setup, GetWindowThreadProcessId(window, nullptr),
                                              dll);
  } catch (const std::exception& e) {
    PrintLine(std::string("note: progress sampled only: ") + e.what());
    return nullptr;
  }
}

void PrintRect(HWND window) {
  const RECT r = ScreenRectOf(window);
  PrintLine("window: " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
            std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
}

void PrintDialog(HWND dialog) {
  const DialogInfo d = ReadDialog(dialog);
  std::string line = "dialog: [" + d.caption + "]";
  for (const auto& t : d.texts) line += " " + t;
  PrintLine(line);
}

// Waits for the main window, reporting any dialog shown before it (which the driver does
// not answer: a program that waits for an answer runs into the timeout).
MainWindow AwaitMainWindow(const Process& setup, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  HWND reported = nullptr;
  while (setup.Running() && GetTickCount() - start <= timeoutMs) {
    if (HWND dialog = FindDialog(setup.Id()); dialog && dialog != reported) {
      PrintDialog(dialog);
      reported = dialog;
    }
    if (HWND main = FindTopLevel(setup.Id(), WindowFilter{kMainWindowClass, std::nullopt, true}))
      return ReadMainWindow(main);
    Sleep(50);
  }
  return {};
}

int Install(const Options& o) {
  if (o.exe.empty()) Usage();
  Process setup = Process::Launch(FullPath(o.exe));
  const MainWindow w = AwaitMainWindow(setup, o.timeoutMs);
  if (!w.Complete()) {
    PrintLine(w.window ? "error: the main window lacks some of its controls"
                       : "error: no main window");
    if (auto code = setup.WaitExit(0)) {
      PrintLine("exit code: " + std::to_string(*code));
      return static_cast<int>(*code);
    }
    return kDriverFailure;
  }
  PrintLine("caption: " + TextOf(w.window));
  PrintRect(w.window);
  if (!o.folder.empty() && !SetText(w.edDir, o.folder)) {
    PrintLine("error: cannot set the folder");
    return kDriverFailure;
  }
  PrintLine("folder: " + TextOf(w.edDir));
  if (o.noOpen && !SetChecked(w.chGoDir, false)) {
    PrintLine("error: cannot untick the check box");
    return kDriverFailure;
  }
  const auto recorder = HookProgress(setup, w.window);
  Click(w.butInstall);

  // Without the hook the bar is sampled while the run goes on, for the record only: the
  // positions seen then depend on timing, so nothing is decided on them.
  std::vector<LONG> seen;
  const DWORD start = GetTickCount();
  while (setup.Running() && GetTickCount() - start <= o.timeoutMs) {
    if (HWND dialog = FindDialog(setup.Id())) {
      PrintDialog(dialog);
      WaitGone(dialog, o.timeoutMs);
      continue;
    }
    if (!recorder && IsWindow(w.progress)) {
      const LONG pos = ReadControl(w.progress).pos;
      if (seen.empty() || seen.back() != pos) seen.push_back(pos);
    }
    Sleep(10);
  }
  if (recorder) seen = recorder->Positions();
  std::string line = recorder ? "progress: positions" : "progress: positions sampled";
  for (LONG p : seen) line += " " + std::to_string(p);
  if (recorder && !recorder->Samples().empty())
    line += " (range 0.." + std::to_string(recorder->Samples().back().high) + ")";
  PrintLine(line);

  const auto code = setup.WaitExit(0);
  if (!code) {
    PrintLine("error: Setup still running after the timeout; ended");
    return kDriverFailure;
  }
  PrintLine("exit code: " + std::to_string(*code));
  return static_cast<int>(*code);
}

HWND AnyMainWindow() {
  HWND found = FindWindowA(kMainWindowClass, nullptr);
  return found && IsWindowVisible(found) ? found : nullptr;
}

int WaitWindow(const Options& o) {
  std::optional<Process> setup;
  if (!o.exe.empty()) {
    setup.emplace(Process::Launch(FullPath(o.exe)));
    PrintLine("pid: " + std::to_string(setup->Id()));
  }
  const DWORD start = GetTickCount();
  HWND window = nullptr;
  // The window of the program this command started, else (attaching) any installer window.
  const auto find = [&] {
    return setup ? FindTopLevel(setup->Id(), {kMainWindowClass, std::nullopt, true})
                 : AnyMainWindow();
  };
  while (!(window = find()) && GetTickCount() - start <= o.timeoutMs) Sleep(50);
  if (setup) setup->Release();  // the caller closes it with "close"
  if (!window) {
    PrintLine("error: no main window");
    return 1;
  }
  // Let the first paint finish before anyone looks at the pixels.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, o.timeoutMs, &ignored);
  PrintLine("caption: " + TextOf(window));
  PrintRect(window);
  return 0;
}

int Close(const Options& o) {
  HWND window = AnyMainWindow();
  if (!window) {
    PrintLine("error: no main window");
    return 1;
  }
  PostClose(window);
  return WaitGone(window, o.timeoutMs) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = Parse(argc, argv);
    if (o.command == "install") return Install(o);
    if (o.command == "wait-window") return WaitWindow(o);
    if (o.command == "close") return Close(o);
    Usage();
  } catch (const std::exception& e) {
    PrintLine(std::string("error: ") + e.what());
    return kDriverFailure;
  }
}
