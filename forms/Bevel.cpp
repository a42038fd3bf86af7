#include "forms/Bevel.h"

namespace forms {

namespace {
constexpr int kLineHeight = 2;  // shadow and highlight
}

TBevel::TBevel(TWinContainer* parent, const TBounds& designBounds)
    : TControl(parent, designBounds) {
  CreateHandle("Static", "", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0, false);
}

// Only the line is a window, so the bevel never covers the controls within its bounds.
void TBevel::PlaceWindow(const TBounds& bounds) {
  MoveWindow(Handle(), bounds.Left, bounds.Top, bounds.Width, kLineHeight, TRUE);
}

}  // namespace forms
