// The plain message and the warning dialog: a modal dialog centred on the screen with one
// "OK" button that is both the default and the cancel button.
#pragma once

#include <string>

namespace forms {

// Caption: the application title; no icon.
void ShowPlainMessage(const std::string& text);
// Caption "Warning"; the system's exclamation icon left of the text.
void ShowWarning(const std::string& text);

}  // namespace forms
