// wine-sessiond: the owner of the Wine sessions of our tests, benchmarks and demo. Each prefix's
// session is one process group with a supervisor of its own (Supervisor.h); the commands below
// start, look at and end them, each apart from the caller's pipes. scripts/wine-session.sh is
// its driver and says what each command is for; the Windows build builds it as a host tool
// (tests/harness/CMakeLists.txt).
//
//   wine-sessiond open PREFIX IDLE_SECONDS [--display NAME] -- DESKTOP...
//                                              prints the session's display
//   wine-sessiond display PREFIX               prints the running session's display
//   wine-sessiond alive PREFIX...
//   wine-sessiond stop PREFIX...
//   wine-sessiond end-idle DIR
//   wine-sessiond server PREFIX                the prefix's server alone (to set a prefix up)
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "SessionFiles.h"
#include "Spawn.h"
#include "Supervisor.h"

namespace {

using sessiond::SessionFiles;

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The session of PREFIX, started if it is not alive (on `display`, or on a virtual display of its
// own when that is ""); its lease renewed for the run to come.
void Open(const std::string& prefix, long idleSeconds, const std::string& display,
          const std::vector<std::string>& desktop) {
  const SessionFiles files(prefix);
  if (mkdir(files.dir.c_str(), 0755) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot make " + files.dir + ": " + std::strerror(errno));
  const rtl::TDescriptor lock(sessiond::LockFile(files.lock, LOCK_EX).Release());
  if (!sessiond::Alive(files)) sessiond::StartSession(files, desktop, idleSeconds, display);
  sessiond::Touch(files.lease);
  std::printf("%s\n", sessiond::ReadText(files.display).c_str());
}

// Ends the session of PREFIX, and the prefix's server even where no session had it.
void Stop(const std::string& prefix) {
  if (access(prefix.c_str(), F_OK) != 0) return;
  sessiond::StopSession(SessionFiles(prefix));
  setenv("WINEPREFIX", prefix.c_str(), 1);
  sessiond::RunToEnd({"wineserver", "-k"});  // no server running is fine: nothing to end
}

// A session is in use while a run holds the shared lock on it: then the exclusive one cannot be
// had, and the session is left to end itself once idle. Held while it ends, so that no run
// starts in it meanwhile.
void EndIdle(const std::string& dir) {
  DIR* listing = opendir(dir.c_str());
  if (!listing) return;
  std::vector<std::string> prefixes;
  const std::string suffix = ".session";
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      prefixes.push_back(dir + "/" + name.substr(0, name.size() - suffix.size()));
  }
  closedir(listing);
  for (const std::string& prefix : prefixes) {
    const SessionFiles files(prefix);
    if (!sessiond::Alive(files)) continue;
    const rtl::TDescriptor lock(sessiond::LockFile(files.lock, LOCK_EX | LOCK_NB).Release());
    if (lock.Get() >= 0) Stop(prefix);
  }
}

void Server(const std::string& prefix) {
  setenv("WINEPREFIX", prefix.c_str(), 1);
  // 2: a server of this prefix is already running, which is what we want.
  const int rc = sessiond::RunToEnd({"wineserver", "-p"});
  if (rc != 0 && rc != 2)
    throw std::runtime_error("wineserver -p failed for " + prefix + " (exit code " +
                             std::to_string(rc) + ")");
}

int Main(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("no command");
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "open") {
    // PREFIX IDLE_SECONDS [--display NAME] -- DESKTOP...: where the desktop's command begins.
    const size_t desktopAt = rest.size() > 3 && rest[2] == "--display" ? 5 : 3;
    if (rest.size() <= desktopAt || rest[desktopAt - 1] != "--" ||
        (desktopAt == 5 && rest[3].empty()))
      throw UsageError("open PREFIX IDLE_SECONDS [--display NAME] -- DESKTOP...");
    char* end = nullptr;
    const long idle = std::strtol(rest[1].c_str(), &end, 10);
    if (*end != '\0' || idle <= 0) throw UsageError("IDLE_SECONDS is not a number of seconds");
    Open(rest[0], idle, desktopAt == 5 ? rest[3] : std::string(),
         std::vector<std::string>(rest.begin() + static_cast<long>(desktopAt), rest.end()));
  } else if (command == "display" && rest.size() == 1) {
    const SessionFiles files(rest[0]);
    if (!sessiond::Alive(files))
      throw std::runtime_error("no session of " + rest[0] + " is running");
    std::printf("%s\n", sessiond::ReadText(files.display).c_str());
  } else if (command == "alive") {
    for (const std::string& prefix : rest)
      if (sessiond::Alive(SessionFiles(prefix))) std::printf("%s\n", prefix.c_str());
  } else if (command == "stop") {
    for (const std::string& prefix : rest) Stop(prefix);
  } else if (command == "end-idle" && rest.size() == 1) {
    EndIdle(rest[0]);
  } else if (command == "server" && rest.size() == 1) {
    Server(rest[0]);
  } else {
    throw UsageError("unknown command or arguments: " + command);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::fprintf(stderr,
                 "wine-sessiond: %s\nusage: wine-sessiond open|display|alive|stop|end-idle|server "
                 "... (see scripts/wine-session.sh)\n",
                 e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wine-sessiond: %s\n", e.what());
    return 1;
  }
}
