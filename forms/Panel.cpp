/*
 * Gives a container its own window and erases the background with that container's brush.
 */
#include "forms/Panel.h"

namespace forms {

namespace {
constexpr char kPanelClass[] = "TPanel";
}

TPanel::TPanel(TWinContainer* parent, const TBounds& designBounds, COLORREF color)
    : TWinContainer(parent, designBounds, color) {
  // All panels share this class but differ in colour, so it has no brush and WM_ERASEBKGND fills
  // instead.
  RegisterOwnClass(kPanelClass, nullptr, nullptr);
  CreateHandle(kPanelClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, true);
}

LRESULT TPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT client{};
    GetClientRect(Handle(), &client);
    FillRect(reinterpret_cast<HDC>(wParam), &client, Brush());
    return 1;
  }
  return TWinContainer::WindowProc(message, wParam, lParam);
}

}  // namespace forms
