#include "forms/CheckBox.h"

#include <algorithm>

#include "forms/WinContainer.h"

namespace forms {

TCheckBox::TCheckBox(TWinContainer* parent, const TBounds& designBounds, const std::string& caption)
    : TControl(parent, designBounds) {
  CreateHandle("Button", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, false);
  FitCaption(caption);
}

int TCheckBox::CaptionWidth(const std::string& caption) const {
  // The box, the gap after it (at most a digit's width) and the focus frame around the text.
  return GetSystemMetrics(SM_CXMENUCHECK) + TextExtent("0").cx + TextExtent(caption).cx + 2;
}

// Where the design font is missing its substitute may be wider, and the system cuts the
// caption at the control's edge: the box widens to the caption, never below its design
// width and never past the parent's client area.
void TCheckBox::FitCaption(const std::string& caption) {
  RECT client{};
  GetClientRect(Parent()->Handle(), &client);
  const int room = client.right - bounds_.Left;
  const int width = std::max(bounds_.Width, std::min(CaptionWidth(caption), room));
  if (width != bounds_.Width) SetBounds({bounds_.Left, bounds_.Top, width, bounds_.Height});
}

bool TCheckBox::Checked() const { return SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
  SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace forms
