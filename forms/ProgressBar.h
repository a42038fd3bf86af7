// A progress bar; it takes no keyboard focus.
#pragma once

#include "forms/Control.h"

namespace forms {

class TProgressBar : public TControl {
 public:
  TProgressBar(TWinContainer* parent, const TBounds& designBounds, bool smooth);
  void SetRange(int minimum, int maximum);
  void SetPosition(int position);
  int Position() const;

  // Deferred display: while it is on, every position still goes to the window as PBM_SETPOS
  // (so PBM_GETPOS and message hooks see each one), but the control keeps it without
  // painting until ShowPosition() or the end of the deferral. Painting the bar after each
  // of thousands of small files would cost more than writing them.
  void SetDeferredDisplay(bool deferred);
  void ShowPosition();

 private:
  static LRESULT CALLBACK DeferringProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  bool deferred_ = false;
  int kept_ = 0;
};

// Defers the bar's display for a scope, showing the position reached when it ends, also
// when an error leaves the scope.
class TDeferredProgress {
 public:
  explicit TDeferredProgress(TProgressBar& bar) : bar_(bar) { bar_.SetDeferredDisplay(true); }
  ~TDeferredProgress() { bar_.SetDeferredDisplay(false); }
  TDeferredProgress(const TDeferredProgress&) = delete;
  TDeferredProgress& operator=(const TDeferredProgress&) = delete;

 private:
  TProgressBar& bar_;
};

}  // namespace forms
