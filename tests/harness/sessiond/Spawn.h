// Starting the session's programs apart from whatever their starter had open.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace sessiond {

struct SpawnOptions {
  // Killed when we end, however we end (a supervisor killed outright leaves nothing behind).
  bool dieWithParent = false;
  // Handed to the program as its descriptor 3 (Xvfb -displayfd 3); -1: none.
  int passFd = -1;
};

// Starts argv[0] (looked up on PATH) with its standard handles on the null device, every other
// descriptor closed but passFd, and default signal handling. Throws when it cannot be started.
pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// Closes every descriptor from `first` on.
void CloseDescriptorsFrom(int first);

// Waits for a child and gives its exit code (128 + the signal that ended it).
int WaitExit(pid_t pid);

// The exit code of argv run to its end (127: it could not be started).
int RunToEnd(const std::vector<std::string>& argv);

}  // namespace sessiond
