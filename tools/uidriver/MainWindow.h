// The installer's main window as the driver sees it: its class and the controls it has.
#pragma once

#include <windows.h>

#include "tools/uidriver/Process.h"

namespace uidriver {

inline constexpr char kMainWindowClass[] = "TfrmMain";
inline constexpr char kInstallCaption[] = "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xE8\xF2\xFC";  // Установить
inline constexpr char kCloseCaption[] = "\xC2\xFB\xF5\xEE\xE4";                       // Выход
inline constexpr char kBrowseCaption[] = "\xC2\xFB\xE1\xF0\xE0\xF2\xFC";              // Выбрать
// Перейти в каталог с программой после установки
inline constexpr char kGoDirCaption[] =
    "\xCF\xE5\xF0\xE5\xE9\xF2\xE8 \xE2 \xEA\xE0\xF2\xE0\xEB\xEE\xE3 \xF1 \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC"
    "\xEE\xE9 \xEF\xEE\xF1\xEB\xE5 \xF3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE8";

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
