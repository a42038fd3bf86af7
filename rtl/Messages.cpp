/*
 * Holds one handler for the whole program: SetMessageHandler swaps it and ShowMessage passes each
 * text to the current one.
 */
#include "rtl/Messages.h"

#include <cstdio>

namespace rtl {

namespace {

void WriteToStderr(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// A function-local static, so it exists even when another file's static initialiser shows a
// message.
MessageHandler& CurrentHandler() {
  static MessageHandler handler = WriteToStderr;
  return handler;
}

}  // namespace

MessageHandler SetMessageHandler(MessageHandler handler) {
  MessageHandler previous = CurrentHandler();
  CurrentHandler() = handler ? std::move(handler) : MessageHandler(WriteToStderr);
  return previous;
}

void ShowMessage(const std::string& text) { CurrentHandler()(text); }

}  // namespace rtl
