#include "installer/PinResource.h"

#include <windows.h>

namespace installer {

std::optional<std::string> LoadPinResource() {
  HRSRC found = FindResourceA(nullptr, "PIN", MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (found == nullptr) return std::nullopt;
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  // A resource that is there but cannot be read is a pin that fails, never no pin.
  if (bytes == nullptr) return std::string();
  return std::string(static_cast<const char*>(bytes), SizeofResource(nullptr, found));
}

}  // namespace installer
