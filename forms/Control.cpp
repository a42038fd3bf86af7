#include "forms/Control.h"

#include <set>
#include <vector>

#include "forms/Application.h"
#include "forms/GdiObject.h"
#include "forms/WinContainer.h"

namespace forms {

TControl::TControl(TWinContainer* parent, const TBounds& designBounds) : parent_(parent) {
  bounds_ = parent ? parent->Scale(designBounds) : designBounds;
}

TControl::~TControl() {
  if (handle_ && IsWindow(handle_)) {
    // No message may reach an object that is being destroyed.
    SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
  }
  if (parent_) parent_->Release(this);
}

void TControl::CreateHandle(const char* className, const std::string& text, DWORD style,
                            DWORD exStyle, bool ownClass) {
  // A form is owned by the application's window (so it has no taskbar button of its own).
  HWND parentWindow = parent_ ? parent_->Handle() : Application.Handle();
  HMENU id =
      parent_ ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(parent_->NextControlId())) : nullptr;
  HWND window = CreateWindowExA(exStyle, className, text.c_str(), style, bounds_.Left, bounds_.Top,
                                bounds_.Width, bounds_.Height, parentWindow, id,
                                GetModuleHandleA(nullptr), ownClass ? this : nullptr);
  if (!handle_) handle_ = window;  // own classes have set it during WM_NCCREATE already
  if (parent_) {
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(parent_->Font()), FALSE);
    parent_->Adopt(this);
  }
}

bool TControl::Enabled() const { return IsWindowEnabled(handle_) != FALSE; }

void TControl::SetEnabled(bool enabled) { EnableWindow(handle_, enabled ? TRUE : FALSE); }

std::string TControl::Text() const {
  std::vector<char> buffer(static_cast<size_t>(GetWindowTextLengthA(handle_)) + 1, '\0');
  int length = GetWindowTextA(handle_, buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data(), static_cast<size_t>(length > 0 ? length : 0));
}

void TControl::SetText(const std::string& text) { SetWindowTextA(handle_, text.c_str()); }

void TControl::SetBounds(const TBounds& bounds) {
  if (bounds.Left == bounds_.Left && bounds.Top == bounds_.Top && bounds.Width == bounds_.Width &&
      bounds.Height == bounds_.Height)
    return;
  const TBounds old = bounds_;
  bounds_ = bounds;
  Moved(old);
}

void TControl::Moved(const TBounds&) {
  MoveWindow(handle_, bounds_.Left, bounds_.Top, bounds_.Width, bounds_.Height, TRUE);
}

LRESULT TControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(handle_, message, wParam, lParam);
}

SIZE TControl::TextExtent(const std::string& text) const {
  TWindowDC dc(handle_, reinterpret_cast<HFONT>(SendMessageA(handle_, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32A(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc.Get(), &tm);
  size.cy = tm.tmHeight;
  return size;
}

void TControl::RegisterOwnClass(const char* className, HBRUSH background, HICON icon) {
  static std::set<std::string> registered;
  if (!registered.insert(className).second) return;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProcThunk;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = className;
  RegisterClassExA(&wc);
}

// Finds the object from the window: the creation parameter is stored with the window on
// WM_NCCREATE, and every later message goes through the object's one virtual WindowProc.
// No exception may cross the system's frames, so this is also where an error that escapes a
// handler reaches the general error report.
LRESULT CALLBACK TControl::WindowProcThunk(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TControl*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->handle_ = window;
  }
  auto* self = reinterpret_cast<TControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  return CalledBySystem<LRESULT>(0, [&] { return self->WindowProc(message, wParam, lParam); });
}

}  // namespace forms
