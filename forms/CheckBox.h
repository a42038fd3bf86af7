// A check box that the user ticks and unticks; it widens to show its whole caption.
#pragma once

#include "forms/Control.h"

namespace forms {

class TCheckBox : public TControl {
 public:
  TCheckBox(TWinContainer* parent, const TBounds& designBounds, const std::string& caption);
  bool Checked() const;
  void SetChecked(bool checked);
  // The width that shows the whole caption in the control's font.
  int CaptionWidth(const std::string& caption) const;

 private:
  void FitCaption(const std::string& caption);
};

}  // namespace forms
