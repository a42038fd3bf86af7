// The text that the general error report shows for an error.
#pragma once

#include <exception>
#include <string>

namespace forms {

// A dot is appended when the text is not empty and its last character's code, taken as
// unsigned, is above that of "." (46): "abc" -> "abc.", "abc!" and "abc)" stay.
std::string WithFinalDot(const std::string& text);

// The message of an error: rtl::Exception's text, "Out of memory" for std::bad_alloc,
// what() for any other standard exception.
std::string ErrorMessage(const std::exception& error);

// What the general error report says of an error that is no standard exception.
inline constexpr char kUnknownError[] = "Unknown error";

}  // namespace forms
