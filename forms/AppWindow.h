// The application's own window: invisible (no size), it carries the program's taskbar button
// with the application title and owns the main form, which therefore has no button of its
// own. Minimising the main form minimises this window, which hides the windows it owns;
// restoring it from the taskbar shows them again.
#pragma once

#include <windows.h>

#include <string>

namespace forms {

class TAppWindow {
 public:
  explicit TAppWindow(const std::string& title);
  ~TAppWindow();
  TAppWindow(const TAppWindow&) = delete;
  TAppWindow& operator=(const TAppWindow&) = delete;

  HWND Handle() const { return handle_; }
  // Takes the main form's icon for the taskbar and makes the button appear.
  void Show(HICON icon);
  void Minimize();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND handle_ = nullptr;
};

}  // namespace forms
