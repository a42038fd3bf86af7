#include "forms/Label.h"

#include "forms/GdiObject.h"
#include "forms/WinContainer.h"

namespace forms {

namespace {
// The format of the system's left-aligned static text without a prefix character.
constexpr UINT kLabelFormat = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK | DT_NOPREFIX;
}  // namespace

TLabel::TLabel(TWinContainer* parent, const TBounds& designBounds, const std::string& caption,
               bool bold)
    : TGraphicControl(parent, designBounds), font_(bold ? parent->BoldFont() : parent->Font()) {
  SetCaption(caption);
}

void TLabel::SetCaption(const std::string& caption) {
  SetText(caption);
  TWindowDC screen(nullptr, font_);
  SIZE extent{};
  GetTextExtentPoint32A(screen.Get(), caption.c_str(), static_cast<int>(caption.size()), &extent);
  TEXTMETRICA tm{};
  GetTextMetricsA(screen.Get(), &tm);
  SetBounds({bounds_.Left, bounds_.Top, extent.cx, tm.tmHeight});
}

void TLabel::Paint(HDC dc) {
  RECT rect = Rect();
  const HGDIOBJ oldFont = SelectObject(dc, font_);
  FillRect(dc, &rect, Parent()->Brush());
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, Parent()->Color());
  const std::string text = Text();
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, kLabelFormat);
  SelectObject(dc, oldFont);
}

}  // namespace forms
