#include "forms/ProgressBar.h"

#include <commctrl.h>

#include <algorithm>

#include "forms/Application.h"

namespace forms {

namespace {

// The system's window procedure of progress bars, replaced while a bar defers its display.
WNDPROC gSystemProc = nullptr;

}  // namespace

TProgressBar::TProgressBar(TWinContainer* parent, const TBounds& designBounds, bool smooth)
    : TControl(parent, designBounds) {
  CreateHandle(PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE | (smooth ? PBS_SMOOTH : 0), 0, false);
}

void TProgressBar::SetRange(int minimum, int maximum) {
  SendMessageA(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(minimum),
               static_cast<LPARAM>(maximum));
}

void TProgressBar::SetPosition(int position) {
  SendMessageA(Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

int TProgressBar::Position() const {
  return static_cast<int>(SendMessageA(Handle(), PBM_GETPOS, 0, 0));
}

void TProgressBar::SetDeferredDisplay(bool deferred) {
  if (deferred == deferred_) return;
  if (deferred) {
    kept_ = Position();
    // The object is found from the window's user data, which standard controls leave free
    // (the control's destructor clears it, after which the procedure only forwards).
    SetWindowLongPtrA(Handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    gSystemProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TProgressBar::DeferringProc)));
    deferred_ = true;
  } else {
    ShowPosition();
    deferred_ = false;
    SetWindowLongPtrA(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gSystemProc));
    SetWindowLongPtrA(Handle(), GWLP_USERDATA, 0);
  }
}

void TProgressBar::ShowPosition() {
  if (deferred_) CallWindowProcA(gSystemProc, Handle(), PBM_SETPOS, static_cast<WPARAM>(kept_), 0);
}

LRESULT CALLBACK TProgressBar::DeferringProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  return CalledBySystem<LRESULT>(0, [&]() -> LRESULT {
    auto* self = reinterpret_cast<TProgressBar*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && self->deferred_) {
      if (message == PBM_SETPOS) {
        // Clamped to the range as the control itself does; the previous position is returned.
        const auto low =
            static_cast<int>(CallWindowProcA(gSystemProc, window, PBM_GETRANGE, TRUE, 0));
        const auto high =
            static_cast<int>(CallWindowProcA(gSystemProc, window, PBM_GETRANGE, FALSE, 0));
        const int previous = self->kept_;
        self->kept_ = std::clamp(static_cast<int>(wParam), low, std::max(low, high));
        return previous;
      }
      if (message == PBM_GETPOS) return self->kept_;
    }
    return CallWindowProcA(gSystemProc, window, message, wParam, lParam);
  });
}

}  // namespace forms
