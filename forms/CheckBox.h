// A check box that the user ticks and unticks.
#pragma once

#include "forms/Control.h"

namespace forms {

class TCheckBox : public TControl {
 public:
  TCheckBox(TWinContainer* parent, const TBounds& designBounds, const std::string& caption);
  bool Checked() const;
  void SetChecked(bool checked);
};

}  // namespace forms
