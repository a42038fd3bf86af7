// The program entry: prepares the process, creates the installer window and runs the
// message loop until the window is closed.
#include <windows.h>
// These need windows.h before them.
#include <commctrl.h>

#include "forms/Application.h"
#include "installer/uMain.h"
#include "rtl/ProcAddress_win.h"

namespace {

// Libraries are loaded from the system folder only, never from the program's folder, where
// a downloaded installer may have company. Older systems lack SetDefaultDllDirectories, so
// it is looked up at run time.
void RestrictLibrarySearch() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  if (auto setDefault =
          rtl::ProcAddress<SetDefaultDllDirectoriesFn>("kernel32.dll", "SetDefaultDllDirectories"))
    setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryA("");
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  RestrictLibrarySearch();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);

  // The system called the program entry too: an error that escapes start-up or the message
  // loop goes to the general error report, and the exit code stays what it was (0, or a
  // Halt's code, which the guard records).
  forms::CalledBySystem(0, [] {
    forms::Application.Initialize();
    TfrmMain frmMain;
    forms::Application.Run(frmMain);
    return 0;
  });
  return forms::Application.ExitCode();
}
