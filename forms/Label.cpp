/*
 * Wraps a static control whose size follows its caption while its top left corner stays fixed.
 */
#include "forms/Label.h"

#include "forms/WinContainer.h"

namespace forms {

TLabel::TLabel(TWinContainer* parent, const TBounds& designBounds, const std::string& caption,
               bool bold)
    : TControl(parent, designBounds) {
  CreateHandle("Static", caption, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, false);
  // The bold font must be set before SetCaption, which measures the text in the control's font.
  if (bold) SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(parent->BoldFont()), FALSE);
  SetCaption(caption);
}

void TLabel::SetCaption(const std::string& caption) {
  SetText(caption);
  const SIZE extent = TextExtent(caption);
  SetBounds({bounds_.Left, bounds_.Top, extent.cx, extent.cy});
}

}  // namespace forms
