/*
 * Finds a process's dialog, reads its caption, texts and buttons from its child windows, and
 * closes it through its OK button.
 */
#include "tools/uidriver/Dialogs.h"

#include "tools/uidriver/Actions.h"
#include "tools/uidriver/WindowQuery.h"

namespace uidriver {

DialogInfo ReadDialog(HWND dialog) {
  DialogInfo info;
  info.hwnd = dialog;
  info.caption = TextOf(dialog);
  for (const auto& c : ChildrenOf(dialog)) {
    if (c.className == "Static") {
      // The type is a number in the low bits of the style, not a flag: SS_ICON is 3, which shares
      // its bits with SS_CENTER (1) and SS_RIGHT (2), so it is masked and compared whole.
      if ((c.style & SS_TYPEMASK) == SS_ICON) {
        info.hasIcon = true;
      } else if (!c.text.empty()) {
        info.texts.push_back(c.text);
      }
    } else if (c.className == "Button") {
      info.buttons.push_back(c.text);
    }
  }
  return info;
}

HWND FindDialog(DWORD pid) { return FindTopLevel(pid, WindowFilter{kDialogClass, std::nullopt, true}); }

HWND WaitForDialog(const Process& process, DWORD timeoutMs) {
  return WaitForWindow(process, WindowFilter{kDialogClass, std::nullopt, true}, timeoutMs);
}

// Without a button captioned exactly "OK" nothing is clicked and the result is false at once;
// otherwise it is the result of the wait.
bool DismissDialog(HWND dialog, DWORD timeoutMs) {
  for (const auto& c : ChildrenOf(dialog)) {
    if (c.className == "Button" && c.text == "OK") {
      Click(c.hwnd);
      return WaitGone(dialog, timeoutMs);
    }
  }
  return false;
}

}  // namespace uidriver
