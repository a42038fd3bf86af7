// A bevel shaped as a line along its top edge: an etched line at the top of its bounds.
#pragma once

#include "forms/Control.h"

namespace forms {

class TBevel : public TControl {
 public:
  TBevel(TWinContainer* parent, const TBounds& designBounds);

 protected:
  void PlaceWindow(const TBounds& bounds) override;
};

}  // namespace forms
