/*
 * Turns a caught exception into display text by testing its dynamic type, and ends texts with a
 * dot.
 */
#include "forms/ErrorText.h"

#include <new>

#include "rtl/Errors.h"

namespace forms {

std::string WithFinalDot(const std::string& text) {
  // With a signed char, codes from 128 up would compare as negative.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') return text + ".";
  return text;
}

std::string ErrorMessage(const std::exception& error) {
  if (auto* own = dynamic_cast<const rtl::Exception*>(&error)) return own->Message();
  if (dynamic_cast<const std::bad_alloc*>(&error)) return rtl::kOutOfMemory;
  return error.what();
}

}  // namespace forms
