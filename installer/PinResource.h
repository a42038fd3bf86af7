// The pin of a distribution's Setup.exe (archive/codec/PayloadPin.h), held in its resource "PIN"
// (RCDATA), which the Authenticode signature covers. The generic Setup.exe has none.
#pragma once

#include <optional>
#include <string>

namespace installer {

// The resource's bytes, or nothing when the program carries no pin.
std::optional<std::string> LoadPinResource();

}  // namespace installer
