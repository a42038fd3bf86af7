// The supervisor of one prefix's session: a process group of its own, apart from the caller's
// pipes and locks, that holds the session's display and desktop program and ends them together.
#pragma once

#include <string>
#include <vector>

#include "SessionFiles.h"

namespace sessiond {

// Starts the supervisor of the session (the caller holds `lock` exclusive and has seen it not
// alive) and returns once the desktop is up. The supervisor starts the display (a virtual one
// of its own; or, when `display` names one, uses that one, which is not the session's to end),
// the prefix's server and `desktop` (a command that writes files.ready once its desktop is up;
// WINEPREFIX and DISPLAY are set for it), then ends the whole group when told to
// (StopSession), when the desktop or its own display ends, or once the lease is idleSeconds old
// while no run holds `lock`. Throws with what went wrong when the session does not come up.
void StartSession(const SessionFiles& files, const std::vector<std::string>& desktop,
                  long idleSeconds, const std::string& display);

// Tells the session's supervisor to end its group and waits until it has. Nothing to do when
// the session is not alive.
void StopSession(const SessionFiles& files);

}  // namespace sessiond
