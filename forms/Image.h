// A picture holding a bitmap from the program's resources, painted by its parent centred in
// the bounds; the rest of its area takes the parent's colour.
#pragma once

#include "forms/GdiObject.h"
#include "forms/GraphicControl.h"

namespace forms {

class TImage : public TGraphicControl {
 public:
  TImage(TWinContainer* parent, const TBounds& designBounds, const char* bitmapResource);
  void Paint(HDC dc) override;

 private:
  TBitmapHandle bitmap_;
};

}  // namespace forms
