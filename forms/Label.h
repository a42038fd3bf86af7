// A text label: a real static control, sized to its text.
#pragma once

#include "forms/Control.h"

namespace forms {

class TLabel : public TControl {
 public:
  TLabel(TWinContainer* parent, const TBounds& designBounds, const std::string& caption,
         bool bold = false);
  // Sets the text and fits the label to it, as an auto-sized label does.
  void SetCaption(const std::string& caption);
};

}  // namespace forms
