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
};

}  // namespace forms
