// The program entry: prepares the process, creates the installer window and runs the
// message loop until the window is closed.
#include <windows.h>
// These need windows.h before them.
#include <commctrl.h>
#include <ole2.h>

#include "forms/Application.h"
#include "installer/uMain.h"

namespace {

// Libraries are loaded from the system folder only, never from the program's folder, where
// a downloaded installer may have company. Older systems lack SetDefaultDllDirectories, so
// it is looked up at run time.
void RestrictLibrarySearch() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  if (HMODULE kernel = GetModuleHandleA("kernel32.dll")) {
    auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  SetDllDirectoryA("");
}

// Balances OleInitialize, which the folder picker's new dialog style needs.
class TOleSession {
 public:
  TOleSession() : initialized_(SUCCEEDED(OleInitialize(nullptr))) {}
  ~TOleSession() {
    if (initialized_) OleUninitialize();
  }
  TOleSession(const TOleSession&) = delete;
  TOleSession& operator=(const TOleSession&) = delete;

 private:
  bool initialized_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  RestrictLibrarySearch();
  TOleSession ole;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);

  forms::Application.Initialize();
  try {
    TfrmMain frmMain;
    forms::Application.Run(frmMain);
  } catch (const forms::EHalt& halt) {
    return halt.ExitCode();
  }
  return forms::Application.ExitCode();
}
