// A virtual display on a free number: Xvfb picks the number itself (-displayfd), so two callers
// never race for one.
#pragma once

#include <sys/types.h>

#include <string>

namespace sessiond {

struct Display {
  std::string name;  // ":3"
  pid_t pid = -1;
};

// Starts Xvfb, killed when its starter ends however it ends, and returns once it accepts
// clients. Throws when it does not start in time.
Display StartXvfb();

}  // namespace sessiond
