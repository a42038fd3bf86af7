// One operation's use of the process-wide archive: opened when the session starts, closed
// when the operation ends normally, on whichever way out it takes.
//
// An error that leaves the operation early leaves the archive open on purpose: the start-up
// and the installation run are described as leaving it so (the next OpenArchive closes it,
// or the process ends), and the installer's tests pin that state. The session therefore
// closes only when it ends without an exception under way.
#pragma once

#include <exception>
#include <string>

#include "archive/reader/DatPack.h"

namespace dat {

class TArchiveSession {
 public:
  // OpenArchive(path): its failure passes through (and leaves the archive closed).
  explicit TArchiveSession(const std::string& path) : opened_(OpenArchive(path)) {}
  TArchiveSession(const TArchiveSession&) = delete;
  TArchiveSession& operator=(const TArchiveSession&) = delete;
  ~TArchiveSession() {
    if (std::uncaught_exceptions() == unwinding_) Close();
  }

  // False when no file was at path: nothing was opened, the state is as it was, and the
  // session closes nothing.
  bool Opened() const { return opened_; }
  // Closes now, before the session ends.
  void Close() {
    if (!opened_ || closed_) return;
    closed_ = true;
    CloseArchive();
  }

 private:
  bool opened_;
  bool closed_ = false;
  // Exceptions already under way when the session began: a session made during unwinding
  // still closes when its own operation ends normally.
  int unwinding_ = std::uncaught_exceptions();
};

}  // namespace dat
