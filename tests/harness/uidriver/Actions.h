// Acting on another process's controls the way a user would, without blocking the driver.
#pragma once

#include <windows.h>

#include <string>

#include "tests/harness/uidriver/Process.h"

namespace uidriver {

// Posts BM_CLICK: a click that opens a modal dialog or starts a long run must not hold the
// driver, which SendMessage would do until the handler returned.
void Click(HWND button);
// Replaces a control's text (WM_SETTEXT, marshalled across processes); false on timeout.
bool SetText(HWND control, const std::string& text);
// Clicks a check box until its state is the wanted one; false when it does not follow.
bool SetChecked(HWND checkBox, bool checked, DWORD timeoutMs = kDefaultTimeoutMs);
// A close request, as from the title bar's close box.
void PostClose(HWND window);
// Polls until the window is gone or hidden; false on timeout.
bool WaitGone(HWND window, DWORD timeoutMs = kDefaultTimeoutMs);

}  // namespace uidriver
