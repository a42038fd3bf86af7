#include "forms/AppWindow.h"

#include "forms/Application.h"
#include "forms/Form.h"

namespace forms {
namespace {
constexpr char kAppWindowClass[] = "TApplication";
}

TAppWindow::TAppWindow(const std::string& title) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kAppWindowClass;
  RegisterClassExA(&wc);
  // No size, in the middle of the screen: only its taskbar button is ever seen.
  handle_ = CreateWindowExA(0, kAppWindowClass, title.c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0,
                            0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

TAppWindow::~TAppWindow() {
  if (handle_) DestroyWindow(handle_);
}

void TAppWindow::Show(HICON icon) {
  if (icon) {
    SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageA(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TAppWindow::Minimize() { ShowWindow(handle_, SW_MINIMIZE); }

LRESULT CALLBACK TAppWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // Close from the taskbar button's menu: the same request as the main form's close box.
      if (TForm* form = Application.MainForm()) form->Close();
      return 0;
    case WM_ACTIVATE:
      // Activated from the taskbar: hand the activation to the window the user last worked
      // in (the main form, or a dialog above it).
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(window)) {
        HWND popup = GetLastActivePopup(window);
        if (popup && popup != window && IsWindowVisible(popup) && IsWindowEnabled(popup))
          SetActiveWindow(popup);
        return 0;
      }
      break;
    case WM_SIZE:
      // The system hides owned windows with a minimised owner, but not every system does;
      // saying it once more costs nothing.
      if (wParam == SIZE_MINIMIZED)
        ShowOwnedPopups(window, FALSE);
      else if (wParam == SIZE_RESTORED)
        ShowOwnedPopups(window, TRUE);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace forms
