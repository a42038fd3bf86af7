#include "tests/harness/uidriver/Dialogs.h"

#include "tests/harness/uidriver/Actions.h"
#include "tests/harness/uidriver/WindowQuery.h"

namespace uidriver {

DialogInfo ReadDialog(HWND dialog) {
  DialogInfo info;
  info.hwnd = dialog;
  info.caption = TextOf(dialog);
  for (const auto& c : ChildrenOf(dialog)) {
    if (c.className == "Static") {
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

HWND FindDialog(DWORD pid) {
  return FindTopLevel(pid, WindowFilter{kDialogClass, std::nullopt, true});
}

HWND WaitForDialog(const Process& process, DWORD timeoutMs) {
  return WaitForWindow(process, WindowFilter{kDialogClass, std::nullopt, true}, timeoutMs);
}

bool DismissDialog(HWND dialog, DWORD timeoutMs) {
  // The OK button by its command id; the system's message box may caption it in the user's
  // language, while the program's own dialogs say "OK".
  HWND ok = nullptr;
  for (const auto& c : ChildrenOf(dialog)) {
    if (c.className == "Button" && (c.id == IDOK || c.text == "OK")) {
      ok = c.hwnd;
      if (c.id == IDOK) break;
    }
  }
  if (!ok) return false;
  Click(ok);
  return WaitGone(dialog, timeoutMs);
}

}  // namespace uidriver
