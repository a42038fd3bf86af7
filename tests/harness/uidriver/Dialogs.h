// The program's modal dialogs (class "#32770"): plain messages, the warning and the error
// report, read and dismissed from outside.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/harness/uidriver/Process.h"

namespace uidriver {

struct DialogInfo {
  HWND hwnd = nullptr;
  std::string caption;
  std::vector<std::string> texts;    // non-empty static texts, in z-order
  std::vector<std::string> buttons;  // button captions
  bool hasIcon = false;              // a static showing an icon
};

inline constexpr char kDialogClass[] = "#32770";

DialogInfo ReadDialog(HWND dialog);
// The first visible dialog of the process, or nullptr.
HWND FindDialog(DWORD pid);
// Polls for a visible dialog; nullptr when the process ends first or the timeout passes.
HWND WaitForDialog(const Process& process, DWORD timeoutMs = kDefaultTimeoutMs);
// Clicks the dialog's OK button (command id IDOK, or captioned "OK") and waits until the
// dialog is gone; false when it has no such button or stays.
bool DismissDialog(HWND dialog, DWORD timeoutMs = kDefaultTimeoutMs);

}  // namespace uidriver
