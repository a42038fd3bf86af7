// A progress bar; it takes no keyboard focus.
#pragma once

#include "forms/Control.h"

namespace forms {

class TProgressBar : public TControl {
 public:
  TProgressBar(TWinContainer* parent, const TBounds& designBounds, bool smooth);
  void SetRange(int minimum, int maximum);
  // The control clamps the position to its range and paints it as it always does.
  void SetPosition(int position);
  int Position() const;
  // Off, the control takes its positions without painting them (WM_SETREDRAW, the switch
  // every window has); back on, it paints the position it holds at once.
  void SetRedraw(bool on);
};

}  // namespace forms
