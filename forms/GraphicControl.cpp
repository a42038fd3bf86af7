#include "forms/GraphicControl.h"

#include "forms/WinContainer.h"

namespace forms {

TGraphicControl::TGraphicControl(TWinContainer* parent, const TBounds& designBounds)
    : TControl(parent, designBounds) {
  parent->Adopt(this);
}

TGraphicControl::~TGraphicControl() { Invalidate(bounds_); }

void TGraphicControl::SetText(const std::string& text) {
  text_ = text;
  Invalidate(bounds_);
}

RECT TGraphicControl::Rect() const {
  return {bounds_.Left, bounds_.Top, bounds_.Left + bounds_.Width, bounds_.Top + bounds_.Height};
}

void TGraphicControl::Moved(const TBounds& old) {
  Invalidate(old);
  Invalidate(bounds_);
}

void TGraphicControl::Invalidate(const TBounds& bounds) const {
  // A hidden parent is painted whole when it is shown.
  if (!IsWindowVisible(Parent()->Handle())) return;
  const RECT rect{bounds.Left, bounds.Top, bounds.Left + bounds.Width, bounds.Top + bounds.Height};
  InvalidateRect(Parent()->Handle(), &rect, TRUE);
}

}  // namespace forms
