/*
 * Wraps the system push button and turns its BN_CLICKED notification into OnClick; an unset
 * OnClick ignores the click.
 */
#include "forms/Button.h"

namespace forms {

TButton::TButton(TWinContainer* parent, const TBounds& designBounds, const std::string& caption)
    : TControl(parent, designBounds) {
  CreateHandle("Button", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, false);
}

void TButton::Notify(WORD code) {
  if (code == BN_CLICKED && OnClick) OnClick(this);
}

}  // namespace forms
