// The installer's main window as the driver sees it: its class and the controls it has.
#pragma once

#include <windows.h>

#include "tests/harness/uidriver/Process.h"

namespace uidriver {

// The controls are found by the captions the installer gives them (installer/Texts.h).
inline constexpr char kMainWindowClass[] = "TfrmMain";

struct MainWindow {
  HWND window = nullptr;
  HWND butInstall = nullptr;
  HWND butClose = nullptr;
  HWND butDirSel = nullptr;
  HWND chGoDir = nullptr;
  HWND edDir = nullptr;
  HWND progress = nullptr;

  // True when every control was found.
  bool Complete() const;
};

// Finds the controls of a main window by their class and caption.
MainWindow ReadMainWindow(HWND window);
// Waits for the process's visible main window; window stays nullptr when it does not appear.
MainWindow WaitForMainWindow(const Process& process, DWORD timeoutMs = kDefaultTimeoutMs);

}  // namespace uidriver
