// A panel: a plain coloured area without bevel or caption that holds other controls. It
// takes no keyboard focus itself.
#pragma once

#include "forms/WinContainer.h"

namespace forms {

class TPanel : public TWinContainer {
 public:
  TPanel(TWinContainer* parent, const TBounds& designBounds, COLORREF color);
  int NextControlId() override { return Parent()->NextControlId(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace forms
