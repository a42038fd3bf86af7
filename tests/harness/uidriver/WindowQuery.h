// Finding another process's windows and reading their state from outside.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/harness/uidriver/Process.h"

namespace uidriver {

// What the driver can read of one control without any help from its program.
struct ControlInfo {
  HWND hwnd = nullptr;
  int id = 0;
  std::string className;
  std::string text;  // ANSI bytes as the program holds them (code page 1251 here)
  LONG style = 0;
  bool enabled = false;
  bool visible = false;
  int checked = -1;                 // BST_* for buttons, -1 for other classes
  int rangeLow = 0, rangeHigh = 0;  // progress bars only
  int pos = 0;                      // progress bars only
};

std::string ClassOf(HWND hwnd);
// The window's text by WM_GETTEXT (marshalled across processes), so an edit box yields its
// current contents, not its creation text.
std::string TextOf(HWND hwnd);
ControlInfo ReadControl(HWND hwnd);
RECT ScreenRectOf(HWND hwnd);

// Every top-level window of a process, visible or not, in z-order.
std::vector<HWND> TopLevelWindows(DWORD pid);

struct WindowFilter {
  std::string className;               // exact match
  std::optional<std::string> caption;  // exact match when given
  bool visibleOnly = true;
};

// The first top-level window of the process that matches, or nullptr when none exists.
HWND FindTopLevel(DWORD pid, const WindowFilter& filter);
// Polls until a matching window exists; nullptr when the process ends first or the timeout
// passes (the caller decides whether that is a failure).
HWND WaitForWindow(const Process& process, const WindowFilter& filter,
                   DWORD timeoutMs = kDefaultTimeoutMs);

// All descendants of a window in z-order, each read with ReadControl.
std::vector<ControlInfo> ChildrenOf(HWND parent);
// The first control of that class (and text, when given) among controls, or nullptr.
const ControlInfo* FindControl(const std::vector<ControlInfo>& controls,
                               const std::string& className,
                               const std::optional<std::string>& text = std::nullopt);

}  // namespace uidriver
