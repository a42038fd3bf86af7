// The plain message: information after which the program goes on or ends by itself.
// Lower layers call ShowMessage; the window layer installs the real dialog, tests a recorder.
#pragma once

#include <functional>
#include <string>

namespace rtl {

using MessageHandler = std::function<void(const std::string& text)>;

// Installs handler and returns the one it replaces. An empty handler restores the default,
// which writes the text and a line break to standard error.
MessageHandler SetMessageHandler(MessageHandler handler);
void ShowMessage(const std::string& text);

}  // namespace rtl
