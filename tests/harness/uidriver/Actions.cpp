/*
 * Drives another process's controls by window messages. Clicks and close requests are posted and
 * return at once, so their effect has to be polled for; texts and states go by sends with a
 * timeout.
 */
#include "tests/harness/uidriver/Actions.h"

namespace uidriver {

void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

bool SetText(HWND control, const std::string& text) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                             SMTO_NORMAL, kDefaultTimeoutMs, &result) != 0;
}

bool SetChecked(HWND checkBox, bool checked, DWORD timeoutMs) {
  const LRESULT wanted = checked ? BST_CHECKED : BST_UNCHECKED;
  const DWORD start = GetTickCount();
  DWORD_PTR state = 0;
  bool clicked = false;
  for (;;) {
    if (!SendMessageTimeoutA(checkBox, BM_GETCHECK, 0, 0, SMTO_NORMAL, timeoutMs, &state))
      return false;
    if (static_cast<LRESULT>(state) == wanted) return true;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    if (GetTickCount() - start > timeoutMs) return false;
    // Clicked once only: the posted click may still be queued at the next look, and a second would
    // toggle the box back.
    if (!clicked) {
      Click(checkBox);
      clicked = true;
    }
    Sleep(20);
  }
}

void PostClose(HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); }

bool WaitGone(HWND window, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

}  // namespace uidriver
