// A picture holding a bitmap from the program's resources, drawn centred; the rest of its
// area takes the parent's colour.
#pragma once

#include "forms/Control.h"
#include "forms/GdiObject.h"

namespace forms {

class TImage : public TControl {
 public:
  TImage(TWinContainer* parent, const TBounds& designBounds, const char* bitmapResource);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint(HDC dc);
  TBitmapHandle bitmap_;
};

}  // namespace forms
