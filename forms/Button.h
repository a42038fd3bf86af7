// A push button with a click event. It is never the default or the cancel button.
#pragma once

#include "forms/Control.h"

namespace forms {

class TButton : public TControl {
 public:
  TButton(TWinContainer* parent, const TBounds& designBounds, const std::string& caption);
  TNotifyEvent OnClick;
  void Notify(WORD code) override;
  bool IsPushButton() const override { return true; }
};

}  // namespace forms
