// The Linux side of the Wine prefix, reached from a test running under Wine: the host path
// of a Windows path, and host commands (chattr, mount), which Wine starts like programs.
#pragma once

#include <string>

namespace hostile {

// The host path that Wine maps a Windows path to; empty when not running under Wine.
std::string HostPath(const std::string& windowsPath);

// Runs a host program (absolute path, arguments separated by spaces, none quoted) and waits
// for it. False when it could not be started. Wine reports no usable exit code for host
// programs, so callers check the effect instead.
bool RunHostCommand(const std::string& commandLine);

}  // namespace hostile
