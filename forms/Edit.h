// A single-line edit box.
#pragma once

#include "forms/Control.h"

namespace forms {

class TEdit : public TControl {
 public:
  TEdit(TWinContainer* parent, const TBounds& designBounds);
};

}  // namespace forms
