/*
 * Drives the common controls progress bar by messages; range and position live in the control,
 * with no copy here.
 */
#include "forms/ProgressBar.h"

#include <commctrl.h>

namespace forms {

TProgressBar::TProgressBar(TWinContainer* parent, const TBounds& designBounds, bool smooth)
    : TControl(parent, designBounds) {
  CreateHandle(PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE | (smooth ? PBS_SMOOTH : 0), 0, false);
}

void TProgressBar::SetRange(int minimum, int maximum) {
  // The 32-bit message takes full int limits, where PBM_SETRANGE packs both into 16 bits each.
  SendMessageA(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(minimum),
               static_cast<LPARAM>(maximum));
}

void TProgressBar::SetPosition(int position) {
  SendMessageA(Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

int TProgressBar::Position() const {
  return static_cast<int>(SendMessageA(Handle(), PBM_GETPOS, 0, 0));
}

void TProgressBar::SetRedraw(bool on) {
  SendMessageA(Handle(), WM_SETREDRAW, on ? TRUE : FALSE, 0);
  // Turning WM_SETREDRAW back on repaints nothing by itself.
  if (on) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

}  // namespace forms
