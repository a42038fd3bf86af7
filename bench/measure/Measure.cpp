// bench_measure startup SETUP.EXE [--class NAME] [--timeout S]
// bench_measure install SETUP.EXE --folder DIR [--timeout S]
// bench_measure run EXE [ARG ...]
// Times the installer from outside, as its user sees it:
//   startup_seconds          process creation to the main window (class "TfrmMain", or the class
//                            --class names: another program's, the floor's) being visible;
//   install_seconds          the Install click to the end of the process (install only);
//   process_seconds          process creation to the end of the process (install and run);
//   peak_working_set_bytes   the installer's peak working set over its whole life (in "startup"
//                            sampled from the window being shown to the exit).
// "startup" closes the window once it is shown; "run" starts any program with its
// arguments (its output goes where this program's goes) and waits for it to end. Prints
// key=value lines; exit code 0 when the installer ended by itself with exit code 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "bench/common/Stopwatch.h"
#include "bench/measure/ExitWatch.h"
#include "rtl/WinHandle.h"
#include "tests/harness/uidriver/Actions.h"
#include "tests/harness/uidriver/Dialogs.h"
#include "tests/harness/uidriver/MainWindow.h"
#include "tests/harness/uidriver/Process.h"
#include "tests/harness/uidriver/WindowQuery.h"

namespace {

struct Options {
  std::string mode;
  std::string setupExe;
  std::string folder;
  std::string windowClass = uidriver::kMainWindowClass;
  double timeoutSeconds = 600;
};

Options ParseOptions(int argc, char** argv) {
  if (argc < 3) throw std::invalid_argument("missing arguments");
  Options options;
  options.mode = argv[1];
  options.setupExe = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) throw std::invalid_argument("missing value after " + flag);
    if (flag == "--folder") {
      options.folder = argv[++i];
    } else if (flag == "--class") {
      options.windowClass = argv[++i];
    } else if (flag == "--timeout") {
      options.timeoutSeconds = std::atof(argv[++i]);
    } else {
      throw std::invalid_argument("unknown option " + flag);
    }
  }
  if (options.mode != "startup" && options.mode != "install") {
    throw std::invalid_argument("unknown mode " + options.mode);
  }
  if (options.mode == "install" && options.folder.empty()) {
    throw std::invalid_argument("install needs --folder");
  }
  return options;
}

// Polls every millisecond (the driver's own wait polls coarser), so the start-up figure is
// late by about a millisecond at most.
HWND WaitForMainWindow(const uidriver::Process& installer, const std::string& windowClass,
                       double timeoutSeconds) {
  const uidriver::WindowFilter mainWindow{windowClass, std::nullopt, true};
  const bench::Stopwatch clock;
  for (;;) {
    if (HWND window = uidriver::FindTopLevel(installer.Id(), mainWindow)) return window;
    if (!installer.Running())
      throw std::runtime_error("the installer ended before showing its window");
    if (clock.Seconds() > timeoutSeconds)
      throw std::runtime_error("no main window within the timeout");
    Sleep(1);
  }
}

// Sets the folder and unticks "open the folder afterwards" (no file browser may open), then
// clicks Install; the click is posted, the run happens inside it.
void StartInstallation(HWND mainWindow, const std::string& folder) {
  const uidriver::MainWindow controls = uidriver::ReadMainWindow(mainWindow);
  if (!controls.Complete()) throw std::runtime_error("the main window lacks an expected control");
  if (!uidriver::SetText(controls.edDir, folder)) throw std::runtime_error("cannot set the folder");
  if (!uidriver::SetChecked(controls.chGoDir, false))
    throw std::runtime_error("cannot untick the check box");
  uidriver::Click(controls.butInstall);
}

std::string DialogText(DWORD pid) {
  const uidriver::DialogInfo dialog = uidriver::ReadDialog(uidriver::FindDialog(pid));
  std::string text = dialog.caption;
  for (const std::string& line : dialog.texts) text += " | " + line;
  return text;
}

int Run(const Options& options) {
  const bench::Stopwatch sinceStart;
  const uidriver::Process installer = uidriver::Process::Launch(options.setupExe);
  const HWND mainWindow = WaitForMainWindow(installer, options.windowClass, options.timeoutSeconds);
  std::printf("startup_seconds=%.6f\n", sinceStart.Seconds());

  if (options.mode == "startup") {
    uidriver::PostClose(mainWindow);
    const bench::ExitWatch watch =
        bench::WaitForExitSamplingMemory(installer.Native(), options.timeoutSeconds);
    if (!watch.exited) throw std::runtime_error("the installer did not close");
    std::printf("peak_working_set_bytes=%llu\n",
                static_cast<unsigned long long>(watch.peakWorkingSet));
  } else {
    StartInstallation(mainWindow, options.folder);
    // The installer ends by itself after a run; a dialog means it reported a problem.
    const DWORD pid = installer.Id();
    const bench::ExitWatch watch =
        bench::WaitForExitSamplingMemory(installer.Native(), options.timeoutSeconds,
                                         [pid] { return uidriver::FindDialog(pid) == nullptr; });
    if (watch.gaveUp) throw std::runtime_error("the installer shows a dialog: " + DialogText(pid));
    if (!watch.exited) throw std::runtime_error("the installation did not end within the timeout");
    std::printf("install_seconds=%.6f\n", watch.seconds);
    std::printf("process_seconds=%.6f\n", sinceStart.Seconds());
    std::printf("peak_working_set_bytes=%llu\n",
                static_cast<unsigned long long>(watch.peakWorkingSet));
  }
  const DWORD exitCode = installer.WaitExit(0).value_or(~DWORD{0});
  std::printf("exit_code=%lu\n", exitCode);
  return exitCode == 0 ? 0 : 1;
}

// An argument as the command line's parser reads it back (no argument here holds a quote).
std::string Quoted(const std::string& arg) {
  return arg.find_first_of(" \t") == std::string::npos ? arg : "\"" + arg + "\"";
}

// The whole process of a command, from its creation to its end, the same way for every
// contender.
int RunCommand(int argc, char** argv) {
  if (argc < 3) throw std::invalid_argument("run needs a program");
  std::string commandLine;
  for (int i = 2; i < argc; ++i) commandLine += (i > 2 ? " " : "") + Quoted(argv[i]);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  const bench::Stopwatch sinceStart;
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &info)) {
    throw std::runtime_error("cannot start " + commandLine);
  }
  const rtl::TWinHandle process(info.hProcess);
  const rtl::TWinHandle thread(info.hThread);
  WaitForSingleObject(process.Get(), INFINITE);
  const double seconds = sinceStart.Seconds();
  std::fflush(stdout);
  std::printf("process_seconds=%.6f\n", seconds);
  DWORD exitCode = ~DWORD{0};
  GetExitCodeProcess(process.Get(), &exitCode);
  std::printf("exit_code=%lu\n", exitCode);
  return exitCode == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 2 && std::string(argv[1]) == "run") return RunCommand(argc, argv);
    return Run(ParseOptions(argc, argv));
  } catch (const std::invalid_argument& error) {
    std::fprintf(
        stderr,
        "bench_measure: %s\nusage: bench_measure startup SETUP.EXE [--class NAME] [--timeout S]\n"
        "       bench_measure install SETUP.EXE --folder DIR [--timeout S]\n"
        "       bench_measure run EXE [ARG ...]\n",
        error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_measure: %s\n", error.what());
    return 1;
  }
}
