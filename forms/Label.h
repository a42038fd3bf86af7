// A text label, sized to its text and painted by its parent as the system's static text
// control paints it: left-aligned, tabs expanded, no prefix character, in the parent's colour.
#pragma once

#include "forms/GraphicControl.h"

namespace forms {

class TLabel : public TGraphicControl {
 public:
  TLabel(TWinContainer* parent, const TBounds& designBounds, const std::string& caption,
         bool bold = false);
  // Sets the text and fits the label to it, as an auto-sized label does.
  void SetCaption(const std::string& caption);
  void Paint(HDC dc) override;

 private:
  HFONT font_;  // the parent's (normal or bold)
};

}  // namespace forms
