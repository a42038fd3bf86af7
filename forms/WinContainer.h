// A control that holds other controls: the form and the panel. It lays its children out
// (alignment, anchors), paints those without a window of their own (labels, bevels, pictures)
// in its colour and routes the notifications of the others.
#pragma once

#include <vector>

#include "forms/Control.h"
#include "forms/GdiObject.h"

namespace forms {

// Design pixels to screen pixels: the ratio of the scaled font's text height to 13.
struct TScale {
  int Numerator = 1;
  int Denominator = 1;
  int operator()(int value) const { return MulDiv(value, Numerator, Denominator); }
};

class TWinContainer : public TControl {
 public:
  TBounds Scale(const TBounds& design) const {
    return {scale_(design.Left), scale_(design.Top), scale_(design.Width), scale_(design.Height)};
  }
  const TScale& ScaleFactor() const { return scale_; }
  HFONT Font() const { return font_; }
  HFONT BoldFont() const { return boldFont_; }
  COLORREF Color() const { return color_; }
  HBRUSH Brush() const { return brush_.Get(); }
  virtual int NextControlId() = 0;

  // Children register themselves when their window exists and leave when destroyed.
  void Adopt(TControl* child) { children_.push_back(child); }
  void Release(TControl* child);
  const std::vector<TControl*>& Children() const { return children_; }
  // The control whose window is window, searched through nested containers.
  TControl* FindControl(HWND window) const;

  // Places the aligned children along the edges in the order of their design position and
  // moves the anchored ones with the edges they keep their distance to.
  void Realign();
  // Fixes the starting point of anchoring and the z-order that gives the tab order.
  void Loaded();

 protected:
  TWinContainer(TWinContainer* parent, const TBounds& designBounds, COLORREF color);
  void InheritFrom(const TWinContainer& parent);
  void SetFonts(HFONT font, HFONT boldFont) { font_ = font, boldFont_ = boldFont; }
  void SetScale(const TScale& scale) { scale_ = scale; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  SIZE ClientSize() const;
  // Draws the children without a window of their own that meet area.
  void PaintControls(HDC dc, const RECT& area) const;

  std::vector<TControl*> children_;
  TScale scale_;
  HFONT font_ = nullptr;
  HFONT boldFont_ = nullptr;
  COLORREF color_;
  TBrushHandle brush_;
  SIZE anchorClient_{0, 0};
};

}  // namespace forms
