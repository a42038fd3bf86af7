// The floor of the installer's start: the least a program does to show one window of common
// controls (version 6, from its manifest) like the installer's, a caption, a text, a folder
// field, a check box, a progress bar and two buttons, and to close it when asked. The benchmark
// times it from its creation to the window being shown, as it times Setup.exe.
#include <windows.h>

#include <commctrl.h>

namespace {

constexpr char kClassName[] = "BenchFloorWindow";

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void AddControl(HWND parent, const char* className, const char* text, DWORD style, int x, int y,
                int width, int height) {
  HWND control = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width,
                                 height, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               TRUE);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);

  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassExA(&windowClass)) return 1;

  HWND window =
      CreateWindowExA(0, kClassName, "Floor", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                      CW_USEDEFAULT, CW_USEDEFAULT, 480, 320, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  AddControl(window, WC_STATICA, "Folder", 0, 16, 16, 440, 20);
  AddControl(window, WC_EDITA, "C:\\Program Files\\Floor", WS_BORDER | ES_AUTOHSCROLL, 16, 40, 360,
             22);
  AddControl(window, WC_BUTTONA, "...", BS_PUSHBUTTON, 384, 40, 72, 22);
  AddControl(window, WC_BUTTONA, "Open the folder", BS_AUTOCHECKBOX, 16, 72, 440, 20);
  AddControl(window, PROGRESS_CLASSA, "", 0, 16, 104, 440, 18);
  AddControl(window, WC_BUTTONA, "Install", BS_DEFPUSHBUTTON | WS_TABSTOP, 280, 240, 84, 26);
  AddControl(window, WC_BUTTONA, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 372, 240, 84, 26);
  ShowWindow(window, show);
  UpdateWindow(window);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
