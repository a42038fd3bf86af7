// The base of every window-layer object and the event type bound to handlers.
#pragma once

#include <functional>

namespace forms {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// A handler receives the object that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Binds a member function by name: Bind(this, &TfrmMain::butInstallClick).
template <class Owner>
TNotifyEvent Bind(Owner* owner, void (Owner::*handler)(TObject*)) {
  return [owner, handler](TObject* sender) { (owner->*handler)(sender); };
}

}  // namespace forms
