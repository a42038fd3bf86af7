// The Linux side of the Wine prefix, reached from a test running under Wine: the host path
// of a Windows path, and host commands (chattr, mount), which Wine starts like programs.
#pragma once

#include <functional>
#include <string>

namespace hostile {

// The host path that Wine maps a Windows path to; empty when not running under Wine.
std::string HostPath(const std::string& windowsPath);

// Runs a host program (absolute path, arguments separated by spaces, none quoted), then
// polls done() until it holds (true) or a generous timeout passes (false). Wine gives no
// handle to wait on for a host program and no exit code, so the effect is what counts.
bool RunHostCommand(const std::string& commandLine, const std::function<bool()>& done);

}  // namespace hostile
