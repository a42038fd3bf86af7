#include "forms/CheckBox.h"

namespace forms {

TCheckBox::TCheckBox(TWinContainer* parent, const TBounds& designBounds, const std::string& caption)
    : TControl(parent, designBounds) {
  CreateHandle("Button", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, false);
}

bool TCheckBox::Checked() const { return SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
  SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace forms
