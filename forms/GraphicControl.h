// A control without a window of its own: its parent draws it in its own paint, in the parent's
// colour, at the control's bounds (the labels, bevels and pictures of a form). It takes no
// focus and no input, and costs the system nothing to create.
#pragma once

#include <string>

#include "forms/Control.h"

namespace forms {

class TGraphicControl : public TControl {
 public:
  ~TGraphicControl() override;

  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override;
  // The control's bounds as a rectangle of the parent's client area.
  RECT Rect() const;
  // Draws the control into the parent's paint device context (parent client coordinates).
  virtual void Paint(HDC dc) = 0;

 protected:
  TGraphicControl(TWinContainer* parent, const TBounds& designBounds);
  // Has the parent draw the control again where it was and where it is.
  void Moved(const TBounds& old) override;
  void Invalidate(const TBounds& bounds) const;

 private:
  std::string text_;
};

}  // namespace forms
