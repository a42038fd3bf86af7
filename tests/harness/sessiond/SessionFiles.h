// Where a prefix's session keeps its state (PREFIX.session/), and the locks on it.
//
//   lock     runs hold it shared while their program runs; taken exclusive to start or end a
//            session, so neither happens under a run
//   owner    held by the session's supervisor for its whole life (and holds its process id):
//            the session is alive exactly while it is held
//   ready    written by the desktop program once the desktop is up
//   display  the session's display (":3")
//   lease    touched by each run; the session ends once it is this old and no run holds `lock`
//   log      what the supervisor had to say
#pragma once

#include <string>

#include "rtl/Descriptor_posix.h"

namespace sessiond {

struct SessionFiles {
  explicit SessionFiles(const std::string& prefix);
  std::string prefix, dir, lock, owner, ready, display, lease, log;
};

// Opens path (made if missing) and takes flock(operation) on it; with LOCK_NB, holds nothing
// (Get() < 0) when another holds a conflicting lock. Throws when the file cannot be opened.
rtl::TDescriptor LockFile(const std::string& path, int operation);

// Whether a supervisor owns the session and its desktop is up.
bool Alive(const SessionFiles& files);

// The file's text without its line end; "" when it cannot be read.
std::string ReadText(const std::string& path);
// Writes text as the whole file, replacing it at once (a reader sees the old or the new).
void WriteText(const std::string& path, const std::string& text);
// Sets the file's modification time to now, making it if missing.
void Touch(const std::string& path);

}  // namespace sessiond
