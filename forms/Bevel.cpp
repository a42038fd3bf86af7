#include "forms/Bevel.h"

namespace forms {

namespace {
constexpr int kLineHeight = 2;  // shadow and highlight
}

TBevel::TBevel(TWinContainer* parent, const TBounds& designBounds)
    : TGraphicControl(parent, designBounds) {}

// Only the line is drawn, so the bevel never covers the controls within its bounds. It is the
// frame of a sunken edge two pixels high: shadow above, highlight below and at the right end.
void TBevel::Paint(HDC dc) {
  RECT line = Rect();
  line.bottom = line.top + kLineHeight;
  DrawEdge(dc, &line, BDR_SUNKENOUTER, BF_RECT);
}

}  // namespace forms
