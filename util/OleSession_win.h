// OLE on the calling thread for the owner's lifetime, made once by the program entry for the
// window's thread: a single-threaded apartment with drag and drop, which the shell's folder
// picker needs in its new style, and COM, which the shell's execute service may need for the
// extensions it calls. Undone only when it was done here (a thread already in another
// apartment mode keeps that mode).
#pragma once

#include <windows.h>
// Needs windows.h before it.
#include <ole2.h>

namespace uUtils {

class TOleSession {
 public:
  TOleSession() : initialized_(SUCCEEDED(OleInitialize(nullptr))) {}
  ~TOleSession() {
    if (initialized_) OleUninitialize();
  }
  TOleSession(const TOleSession&) = delete;
  TOleSession& operator=(const TOleSession&) = delete;

 private:
  bool initialized_;
};

}  // namespace uUtils
