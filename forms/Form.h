// The form: a top-level window with its controls, the keyboard handling of a dialog, the
// focus memory and the close request.
#pragma once

#include <string>

#include "forms/WinContainer.h"

namespace forms {

struct TFormDesign {
  const char* ClassName;  // window class, also what other programs find the window by
  const char* Caption;    // design caption
  int Left, Top;          // design position, used when not centred
  int ClientWidth, ClientHeight;
  const char* IconName;  // icon resource of the window and the program
  bool DesktopCenter;
};

// Where forms learn the screen's resolution (dots per inch) they are laid out for: the
// system's when none is set (nullptr), another one for tests of the scaling.
using DpiSource = int (*)();
void SetDpiSource(DpiSource source);

class TForm : public TWinContainer {
 public:
  ~TForm() override;

  void Show(int showCommand);
  // For the main form a request to end the message loop: the window stays as it is.
  void Close();
  void SetCaption(const std::string& caption) { SetText(caption); }

  // Keyboard handling before dispatch: Tab and Shift+Tab move the focus through the tab
  // order; Enter clicks a focused push button and does nothing elsewhere; Escape does
  // nothing. True when the message has been handled.
  bool PreTranslateMessage(MSG& msg);

  int NextControlId() override { return nextId_++; }

 protected:
  explicit TForm(const TFormDesign& design);
  // To be called once all controls exist: tab order, layout, then the creation handler,
  // whose errors go to the general error report.
  void Loaded(const TNotifyEvent& onCreate);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FocusFirstControl();

  TFontHandle ownFont_;
  TFontHandle ownBoldFont_;
  HWND lastFocus_ = nullptr;
  // The dialog manager sends IDOK (1) and IDCANCEL (2) for Enter and Escape; no control
  // may have those ids.
  int nextId_ = 100;
};

}  // namespace forms
