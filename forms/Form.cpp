/*
 * Builds a top-level window from a design record and handles its keyboard, activation and close
 * messages. The constructor settles dpi, fonts and scale, turns the client size into an outer
 * frame and creates the window. Controls come next, then Loaded, whose z-order FocusFirstControl
 * relies on. At run time a message meets PreTranslateMessage before dispatch and WindowProc after
 * it; what neither handles goes on to TWinContainer.
 */
#include "forms/Form.h"

#include "forms/Application.h"

namespace forms {
namespace {

constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr int kDesignDpi = 96;
constexpr int kDesignFontHeight = 11;  // "MS Sans Serif", 8 point at 96 dpi
constexpr int kDesignTextHeight = 13;

// A negative height asks for the character height without internal leading; a positive one would
// mean the whole cell.
TFontHandle MakeFont(int height, int weight) {
  return TFontHandle(CreateFontA(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif"));
}

DpiSource gDpiSource = nullptr;

// A null window gives the screen's context; the stock font only satisfies TWindowDC and needs no
// DeleteObject.
int SystemDpi() {
  TWindowDC screen(nullptr, static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  return GetDeviceCaps(screen.Get(), LOGPIXELSY);
}

int ScreenDpi() {
  const int dpi = gDpiSource ? gDpiSource() : SystemDpi();
  return dpi > 0 ? dpi : kDesignDpi;
}

// tm starts zeroed, so a failed query returns 0, which the constructor takes as "do not scale".
int TextHeight(HFONT font) {
  TWindowDC screen(nullptr, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(screen.Get(), &tm);
  return tm.tmHeight;
}

}  // namespace

void SetDpiSource(DpiSource source) { gDpiSource = source; }

TForm::TForm(const TFormDesign& design)
    : TWinContainer(nullptr, {design.Left, design.Top, design.ClientWidth, design.ClientHeight},
                    GetSysColor(COLOR_BTNFACE)) {
  // At the design resolution nothing is scaled; elsewhere the font grows with the dpi and
  // every position and size with the text height that the font then has.
  const int dpi = ScreenDpi();
  // MulDiv rounds to the nearest integer: at 120 dpi, 11 * 120 / 96 = 13.75 gives 14.
  ownFont_ = MakeFont(MulDiv(kDesignFontHeight, dpi, kDesignDpi), FW_NORMAL);
  ownBoldFont_ = MakeFont(MulDiv(kDesignFontHeight, dpi, kDesignDpi), FW_BOLD);
  SetFonts(ownFont_.Get(), ownBoldFont_.Get());
  TScale scale;
  if (dpi != kDesignDpi) {
    int height = TextHeight(ownFont_.Get());
    if (height > 0) scale = {height, kDesignTextHeight};
  }
  // Containers copy fonts and scale from their parent when constructed, so both must be set before
  // the first child exists.
  SetScale(scale);

  // The design gives the client area; the frame grows it by caption and borders, so the style must
  // match the one passed to CreateHandle.
  RECT frame{0, 0, scale(design.ClientWidth), scale(design.ClientHeight)};
  AdjustWindowRectEx(&frame, kFormStyle, FALSE, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  bounds_ = {scale(design.Left), scale(design.Top), width, height};
  if (design.DesktopCenter) {
    bounds_.Left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    bounds_.Top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterOwnClass(design.ClassName, GetSysColorBrush(COLOR_BTNFACE),
                   design.IconName ? LoadIconA(instance, design.IconName) : nullptr);
  CreateHandle(design.ClassName, design.Caption, kFormStyle, 0, true);
  SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
}

TForm::~TForm() = default;

void TForm::Loaded(const TNotifyEvent& onCreate) {
  TWinContainer::Loaded();
  RunGuarded([&] { onCreate(this); });
}

void TForm::Show(int showCommand) {
  // UpdateWindow paints at once instead of waiting for the message loop to reach WM_PAINT.
  ShowWindow(Handle(), showCommand);
  UpdateWindow(Handle());
}

void TForm::Close() {
  if (Application.MainForm() == this) Application.Terminate();
}

void TForm::FocusFirstControl() {
  // Walks direct children from the top of the z-order; controls inside a panel are not considered,
  // and without a match the focus stays put.
  for (HWND child = GetWindow(Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && IsWindowEnabled(child)) {
      SetFocus(child);
      return;
    }
  }
}

bool TForm::PreTranslateMessage(MSG& msg) {
  if (msg.hwnd != Handle() && !IsChild(Handle(), msg.hwnd)) return false;
  if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
    if (msg.wParam == VK_RETURN) {
      TControl* focused = FindControl(GetFocus());
      if (focused && focused->IsPushButton() && focused->Enabled()) {
        // Through the window procedure, so that the click is guarded like a mouse click.
        SendMessageA(Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focused->Handle()), BN_CLICKED),
                     reinterpret_cast<LPARAM>(focused->Handle()));
      }
    }
    // Enter and Escape stop here even when nothing was clicked, so IsDialogMessageA never turns
    // them into IDOK or IDCANCEL.
    return true;
  }
  // IsDialogMessageA also dispatches what it handles, so after true the caller must not dispatch
  // the message again.
  return IsDialogMessageA(Handle(), &msg) != FALSE;
}

LRESULT TForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // Returning without the default handling matters: DefWindowProc would destroy the window.
      Close();
      return 0;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of wParam internally, hence the mask.
      if ((wParam & 0xFFF0) == SC_MINIMIZE && Application.MainForm() == this &&
          Application.Handle()) {
        Application.Minimize();
        return 0;
      }
      return TWinContainer::WindowProc(message, wParam, lParam);
    case WM_ACTIVATE:
      // Remember the focused control when the form loses activation and give it back
      // when it returns; the first time, the focus goes to the first of the tab order.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
      } else if (!IsIconic(Handle())) {
        if (lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_))
          SetFocus(lastFocus_);
        else
          FocusFirstControl();
      }
      // DefWindowProc would move the focus to the form itself and undo the choice made above.
      return 0;
    default:
      return TWinContainer::WindowProc(message, wParam, lParam);
  }
}

}  // namespace forms
