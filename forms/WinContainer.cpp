#include "forms/WinContainer.h"

#include <algorithm>
#include <utility>

#include "forms/GraphicControl.h"

namespace forms {

TWinContainer::TWinContainer(TWinContainer* parent, const TBounds& designBounds, COLORREF color)
    : TControl(parent, designBounds), color_(color), brush_(CreateSolidBrush(color)) {
  if (parent) InheritFrom(*parent);
}

// Copies the values once; a later change in the parent does not reach this container.
void TWinContainer::InheritFrom(const TWinContainer& parent) {
  scale_ = parent.scale_;
  font_ = parent.font_;
  boldFont_ = parent.boldFont_;
}

void TWinContainer::Release(TControl* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

TControl* TWinContainer::FindControl(HWND window) const {
  if (!window) return nullptr;  // the painted controls have no window
  for (TControl* child : children_) {
    if (child->Handle() == window) return child;
    if (auto* inner = dynamic_cast<TWinContainer*>(child)) {
      if (TControl* found = inner->FindControl(window)) return found;
    }
  }
  return nullptr;
}

SIZE TWinContainer::ClientSize() const {
  RECT client{};
  GetClientRect(Handle(), &client);
  return {client.right - client.left, client.bottom - client.top};
}

void TWinContainer::Loaded() {
  // Aligned controls stack from the edges inwards (top, bottom, left, right), each edge in
  // the order of the design positions; the others keep their order after them.
  auto alignKey = [](const TControl* c) -> std::pair<int, int> {
    switch (c->Align()) {
      case TAlign::Top:
        return {0, c->Bounds().Top};
      case TAlign::Bottom:
        return {1, -c->Bounds().Top};
      case TAlign::Left:
        return {2, c->Bounds().Left};
      case TAlign::Right:
        return {3, -c->Bounds().Left};
      default:
        return {4, 0};
    }
  };
  std::stable_sort(children_.begin(), children_.end(),
                   [&](TControl* a, TControl* b) { return alignKey(a) < alignKey(b); });
  anchorClient_ = ClientSize();
  for (TControl* child : children_) child->KeepAnchorOrigin();

  // The dialog manager walks the child windows in z-order: those with a tab order go first,
  // in that order, the rest after them. A window already in its place is left there (made in
  // that order, all are).
  std::vector<TControl*> order;
  for (TControl* child : children_) {
    if (child->Handle()) order.push_back(child);
  }
  std::stable_sort(order.begin(), order.end(), [](TControl* a, TControl* b) {
    auto key = [](TControl* c) { return c->TabOrder() < 0 ? 1 << 30 : c->TabOrder(); };
    return key(a) < key(b);
  });
  HWND after = nullptr;
  for (TControl* child : order) {
    if (GetWindow(child->Handle(), GW_HWNDPREV) != after) {
      SetWindowPos(child->Handle(), after ? after : HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    after = child->Handle();
  }
  for (TControl* child : children_) {
    if (auto* inner = dynamic_cast<TWinContainer*>(child)) inner->Loaded();
  }
  Realign();
}

void TWinContainer::Realign() {
  const SIZE client = ClientSize();
  // The area still unclaimed. In a 400 x 300 client, a top control of height 50 and a bottom one
  // of 30 leave rows 50 to 270, so a left control becomes 220 high.
  RECT free{0, 0, client.cx, client.cy};
  const int dx = client.cx - anchorClient_.cx;
  const int dy = client.cy - anchorClient_.cy;
  for (TControl* child : children_) {
    TBounds b = child->Bounds();
    switch (child->Align()) {
      case TAlign::Top:
        b = {free.left, free.top, free.right - free.left, b.Height};
        free.top += b.Height;
        break;
      case TAlign::Bottom:
        b = {free.left, free.bottom - b.Height, free.right - free.left, b.Height};
        free.bottom -= b.Height;
        break;
      case TAlign::Left:
        b = {free.left, free.top, b.Width, free.bottom - free.top};
        free.left += b.Width;
        break;
      case TAlign::Right:
        b = {free.right - b.Width, free.top, b.Width, free.bottom - free.top};
        free.right -= b.Width;
        break;
      case TAlign::None: {
        const TBounds& origin = child->AnchorOrigin();
        const unsigned a = child->Anchors();
        // Starting from the origin, not the current bounds, keeps repeated resizing from adding
        // up.
        b = origin;
        // With dx = 40, right alone moves Left from 200 to 240; left and right together widen 100
        // to 140. Without akRight the horizontal bounds stay as recorded.
        if (a & akRight) {
          if (a & akLeft)
            b.Width = origin.Width + dx;
          else
            b.Left = origin.Left + dx;
        }
        if (a & akBottom) {
          if (a & akTop)
            b.Height = origin.Height + dy;
          else
            b.Top = origin.Top + dy;
        }
        break;
      }
    }
    child->SetBounds(b);
    if (auto* inner = dynamic_cast<TWinContainer*>(child)) inner->Realign();
  }
}

void TWinContainer::PaintControls(HDC dc, const RECT& area) const {
  for (TControl* child : children_) {
    auto* painted = dynamic_cast<TGraphicControl*>(child);
    if (!painted) continue;
    RECT rect = painted->Rect();
    RECT common{};
    if (!IntersectRect(&common, &rect, &area)) continue;
    const int saved = SaveDC(dc);
    painted->Paint(dc);
    RestoreDC(dc, saved);
  }
}

LRESULT TWinContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Handle(), &ps);
      PaintControls(dc, ps.rcPaint);
      EndPaint(Handle(), &ps);
      return 0;
    }
    case WM_COMMAND:
      // Only notifications of our own controls; the dialog manager's IDOK and IDCANCEL
      // (Enter and Escape) come without a control and are ignored.
      if (lParam) {
        if (TControl* child = FindControl(reinterpret_cast<HWND>(lParam)))
          child->Notify(HIWORD(wParam));
      }
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, color_);
      return reinterpret_cast<LRESULT>(brush_.Get());
    }
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED && anchorClient_.cx > 0) Realign();
      return 0;
    default:
      return TControl::WindowProc(message, wParam, lParam);
  }
}

}  // namespace forms
