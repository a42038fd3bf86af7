// A bevel shaped as a line along its top edge: the etched line of the system's static control
// (shadow over highlight, two pixels), painted by its parent at the top of the bounds.
#pragma once

#include "forms/GraphicControl.h"

namespace forms {

class TBevel : public TGraphicControl {
 public:
  TBevel(TWinContainer* parent, const TBounds& designBounds);
  void Paint(HDC dc) override;
};

}  // namespace forms
