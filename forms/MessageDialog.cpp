#include "forms/MessageDialog.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "forms/Application.h"
#include "forms/GdiObject.h"

namespace forms {
namespace {

constexpr char kWarningCaption[] = "Warning";
constexpr char kOkCaption[] = "OK";

struct DialogRequest {
  const std::string* text;
  const std::string* caption;
  bool withIcon;
  TFontHandle font;
};

// The system's message font; the default GUI font when the metrics cannot be read.
TFontHandle MessageFont() {
  NONCLIENTMETRICSA metrics{};
  // The size without the field that newer systems added, so that every version accepts it.
  metrics.cbSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
    return TFontHandle(CreateFontIndirectA(&metrics.lfMessageFont));
  LOGFONTA fallback{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof fallback, &fallback);
  return TFontHandle(CreateFontIndirectA(&fallback));
}

HWND AddChild(HWND dialog, const char* className, const char* text, DWORD style, int id,
              const RECT& r, HFONT font) {
  HWND child = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleA(nullptr), nullptr);
  SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

// Sizes and places everything in pixels of the message font: margins and spacing follow
// the dialog base units of that font, the text is wrapped at half the screen's width.
void BuildDialog(HWND dialog, DialogRequest& request) {
  HFONT font = request.font.Get();
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);

  RECT textRect{0, 0, screenWidth / 2, 0};
  int unitX = 0, unitY = 0;
  {
    TWindowDC dc(dialog, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc.Get(), &tm);
    SIZE alphabet{};
    GetTextExtentPoint32A(dc.Get(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52,
                          &alphabet);
    unitX = std::max<int>(1, (alphabet.cx / 26 + 1) / 2);
    unitY = std::max<int>(1, tm.tmHeight);
    DrawTextA(dc.Get(), request.text->c_str(), static_cast<int>(request.text->size()), &textRect,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  }
  const int margin = MulDiv(8, unitX, 4);
  const int spacing = MulDiv(10, unitY, 8);
  const int buttonWidth = MulDiv(50, unitX, 4);
  const int buttonHeight = MulDiv(14, unitY, 8);
  const int iconSize = GetSystemMetrics(SM_CXICON);

  const int textLeft = margin + (request.withIcon ? iconSize + spacing : 0);
  const int textWidth = textRect.right - textRect.left;
  const int textHeight = textRect.bottom - textRect.top;
  const int contentHeight = std::max(textHeight, request.withIcon ? iconSize : 0);
  const int clientWidth = std::max(textLeft + textWidth, margin + buttonWidth) + margin;
  const int buttonTop = margin + contentHeight + spacing;
  const int clientHeight = buttonTop + buttonHeight + margin;

  if (request.withIcon) {
    HWND icon = AddChild(dialog, "Static", "", SS_ICON, -1,
                         RECT{margin, margin, margin + iconSize, margin + iconSize}, font);
    SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_EXCLAMATION)),
                 0);
  }
  AddChild(dialog, "Static", request.text->c_str(), SS_LEFT | SS_NOPREFIX, -1,
           RECT{textLeft, margin, textLeft + textWidth, margin + textHeight}, font);
  const int buttonLeft = (clientWidth - buttonWidth) / 2;
  HWND ok = AddChild(
      dialog, "Button", kOkCaption, BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK,
      RECT{buttonLeft, buttonTop, buttonLeft + buttonWidth, buttonTop + buttonHeight}, font);

  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE)));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(dialog, nullptr, (screenWidth - width) / 2, (screenHeight - height) / 2, width,
               height, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowTextA(dialog, request.caption->c_str());
  SendMessageA(dialog, DM_SETDEFID, IDOK, 0);
  SetFocus(ok);
}

INT_PTR HandleDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      BuildDialog(dialog, *reinterpret_cast<DialogRequest*>(lParam));
      return FALSE;  // the focus is set already
    case WM_COMMAND:
      // The button, Enter (IDOK), Escape and the close box (IDCANCEL) all dismiss it.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return CalledBySystem<INT_PTR>(
      FALSE, [&] { return HandleDialogMessage(dialog, message, wParam, lParam); });
}

void ShowDialog(const std::string& text, const std::string& caption, bool withIcon) {
  // An in-memory template of an empty dialog; BuildDialog adds the controls. DWORD storage
  // keeps the DWORD alignment that the template needs; the three zero WORDs after the
  // header say: no menu, the standard dialog class, no title.
  std::vector<DWORD> storage((sizeof(DLGTEMPLATE) + 3 * sizeof(WORD)) / sizeof(DWORD) + 1, 0);
  auto* tmpl = reinterpret_cast<DLGTEMPLATE*>(storage.data());
  tmpl->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  DialogRequest request{&text, &caption, withIcon, MessageFont()};
  DialogBoxIndirectParamA(GetModuleHandleA(nullptr), tmpl, GetActiveWindow(), DialogProc,
                          reinterpret_cast<LPARAM>(&request));
}

}  // namespace

void ShowPlainMessage(const std::string& text) { ShowDialog(text, Application.Title(), false); }

void ShowWarning(const std::string& text) { ShowDialog(text, kWarningCaption, true); }

}  // namespace forms
