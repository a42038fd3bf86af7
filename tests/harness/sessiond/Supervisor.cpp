#include "Supervisor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "Spawn.h"
#include "Xvfb.h"

namespace sessiond {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

// How long a first start may take on a loaded machine (the prefix's server and desktop come up).
constexpr seconds kDesktopTimeout(300);
// How long the caller waits for the supervisor's word: the display's start and the desktop's.
constexpr seconds kReportTimeout(420);
// How long an ending program is given: Wine's server saving the registry, the group ending.
constexpr seconds kServerEndTimeout(60);
constexpr seconds kGroupEndTimeout(10);
constexpr seconds kStopTimeout(150);

void Log(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", std::localtime(&now));
  std::fprintf(stderr, "%s wine-sessiond[%d]: %s\n", stamp, static_cast<int>(getpid()),
               text.c_str());
}

// The signals the supervisor acts on, blocked and read through a descriptor, so that waiting
// for a child, a request to stop or the next look at the lease is one poll.
class Signals {
 public:
  struct Pending {
    bool child = false;  // a child (or an orphan of the group) ended
    bool stop = false;   // asked to end the session
  };

  Signals() {
    sigemptyset(&set_);
    for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&set_, sig);
    sigprocmask(SIG_BLOCK, &set_, nullptr);
    fd_.Reset(signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK));
    if (fd_.Get() < 0) throw std::runtime_error("no signal descriptor");
  }

  // Waits up to `timeout` for signals and gives those that came.
  Pending Wait(std::chrono::milliseconds timeout) {
    Pending pending;
    pollfd p{fd_.Get(), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return pending;
    signalfd_siginfo info{};
    while (read(fd_.Get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      if (info.ssi_signo == SIGCHLD)
        pending.child = true;
      else
        pending.stop = true;
    }
    return pending;
  }

 private:
  sigset_t set_{};
  rtl::TDescriptor fd_;
};

// The processes this supervisor still has to reap (its children, and the group's orphans, which
// come to it as the group's subreaper), read from the kernel's list.
std::vector<pid_t> Children() {
  std::vector<pid_t> pids;
  std::ifstream list("/proc/self/task/" + std::to_string(getpid()) + "/children");
  long pid = 0;
  while (list >> pid) pids.push_back(static_cast<pid_t>(pid));
  return pids;
}

class Supervisor {
 public:
  Supervisor(const SessionFiles& files, const std::vector<std::string>& desktop, long idleSeconds,
             const std::string& display)
      : files_(files), desktop_(desktop), idleSeconds_(idleSeconds) {
    display_.name = display;
  }

  // The supervisor's whole life; reportFd gets "ready" or what went wrong, then is closed.
  int Run(int& reportFd) {
    const rtl::TDescriptor owner(LockFile(files_.owner, LOCK_EX | LOCK_NB).Release());
    if (owner.Get() < 0) return Report(reportFd, "another supervisor owns the session"), 1;
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(owner.Get(), 0) != 0 ||
        pwrite(owner.Get(), pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
      return Report(reportFd, "cannot write " + files_.owner), 1;
    unlink(files_.ready.c_str());
    unlink(files_.display.c_str());
    try {
      StartGroup();
    } catch (const std::exception& e) {
      Log(e.what());
      EndGroup();
      return Report(reportFd, e.what()), 1;
    }
    Report(reportFd, "ready");
    Log("the session of " + files_.prefix + " is up on display " + display_.name);
    Log("ending the session: " + Watch());
    EndGroup();
    return 0;
  }

 private:
  static void Report(int& fd, const std::string& text) {
    const std::string line = text + "\n";
    if (write(fd, line.data(), line.size()) < 0) Log("the caller is gone: " + text);
    close(fd);
    fd = -1;
  }

  void StartGroup() {
    // The caller's display is used as it is: its process is not ours (pid -1 never ends here).
    if (display_.name.empty()) display_ = StartXvfb();
    WriteText(files_.display, display_.name);
    setenv("DISPLAY", display_.name.c_str(), 1);
    setenv("WINEPREFIX", files_.prefix.c_str(), 1);
    Touch(files_.lease);
    // 2: the prefix's server is already running, which is what we want.
    const int rc = RunToEnd({"wineserver", "-p"});
    if (rc != 0 && rc != 2)
      throw std::runtime_error("wineserver -p failed (exit code " + std::to_string(rc) + ")");
    SpawnOptions options;
    options.dieWithParent = true;
    desktopPid_ = Spawn(desktop_, options);
    const auto deadline = Clock::now() + kDesktopTimeout;
    while (access(files_.ready.c_str(), F_OK) != 0) {
      if (Clock::now() > deadline) throw std::runtime_error("the desktop was not up in time");
      const Signals::Pending pending = signals_.Wait(std::chrono::milliseconds(100));
      if (pending.stop) throw std::runtime_error("asked to stop before the desktop was up");
      if (pending.child) ReapEnded();
      if (desktopEnded_) throw std::runtime_error("the desktop program ended before it was up");
      if (displayEnded_) throw std::runtime_error("the display ended");
    }
  }

  // Until the session is to end; gives the reason.
  std::string Watch() {
    std::time_t lastBusy = std::time(nullptr);
    for (;;) {
      const Signals::Pending pending = signals_.Wait(std::chrono::seconds(1));
      if (pending.stop) return "asked to stop";
      if (pending.child) ReapEnded();
      if (desktopEnded_) return "the desktop program ended";
      if (displayEnded_) return "the display ended";
      const std::time_t now = std::time(nullptr);
      struct stat lease {};
      const std::time_t touched = stat(files_.lease.c_str(), &lease) == 0 ? lease.st_mtime : 0;
      if (now - std::max(touched, lastBusy) < idleSeconds_) continue;
      // Idle by the lease: ends unless a run holds the session's lock, and holds it while
      // ending, so that the next run starts a session anew rather than use this one.
      idleLock_.Reset(LockFile(files_.lock, LOCK_EX | LOCK_NB).Release());
      if (idleLock_.Get() >= 0) return "idle for " + std::to_string(idleSeconds_) + " s";
      lastBusy = now;
    }
  }

  void ReapEnded() {
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
      if (pid == desktopPid_) desktopEnded_ = true;
      if (pid == display_.pid) displayEnded_ = true;
    }
  }

  // Reaps what ends until nothing is left to reap or the time is up; whether nothing is left.
  bool ReapAll(seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      ReapEnded();
      if (waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) return true;
      if (Clock::now() > deadline) return false;
      signals_.Wait(std::chrono::milliseconds(50));
    }
  }

  // Ends every program of the session: Wine's through the prefix's server, then the group, and
  // whatever is left of the orphans it reaps; the session's files go with them.
  void EndGroup() {
    unlink(files_.ready.c_str());
    if (desktopPid_ > 0) {
      const pid_t ender = Spawn({"wineserver", "-k"});
      const auto deadline = Clock::now() + kServerEndTimeout;
      int status = 0;
      while (waitpid(ender, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
          Log("wineserver -k did not end; the group is ended without it");
          kill(ender, SIGKILL);
          break;
        }
        signals_.Wait(std::chrono::milliseconds(50));
      }
    }
    kill(-getpgrp(), SIGTERM);  // ours is blocked: read and ignored
    if (!ReapAll(kGroupEndTimeout)) {
      kill(-getpgrp(), SIGKILL);
      for (pid_t child : Children()) kill(child, SIGKILL);
      if (!ReapAll(kGroupEndTimeout)) Log("some programs of the session did not end");
    }
    unlink(files_.display.c_str());
  }

  const SessionFiles& files_;
  const std::vector<std::string>& desktop_;
  const long idleSeconds_;
  Signals signals_;
  Display display_;
  pid_t desktopPid_ = -1;
  bool desktopEnded_ = false, displayEnded_ = false;
  rtl::TDescriptor idleLock_;
};

// The supervisor's process: apart from the caller (a session of its own, nothing of the
// caller's open but the report descriptor), the reaper of its group's orphans.
[[noreturn]] void Supervise(const SessionFiles& files, const std::vector<std::string>& desktop,
                            long idleSeconds, const std::string& display, int reportFd) {
  setsid();
  // Out of the way of the standard handles first (the caller may have had one closed).
  const int reportCopy = fcntl(reportFd, F_DUPFD_CLOEXEC, 10);
  const int null = open("/dev/null", O_RDWR);
  const int log = open(files.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(null, 0);
  dup2(null, 1);
  dup2(log >= 0 ? log : null, 2);
  dup2(reportCopy, 3);
  fcntl(3, F_SETFD, FD_CLOEXEC);
  CloseDescriptorsFrom(4);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  signal(SIGPIPE, SIG_IGN);
  int report = 3;
  int rc = 1;
  try {
    Supervisor supervisor(files, desktop, idleSeconds, display);
    rc = supervisor.Run(report);
  } catch (const std::exception& e) {
    Log(e.what());
    if (report >= 0 && write(report, e.what(), std::strlen(e.what())) < 0)
      Log("the caller is gone");
  }
  std::fflush(stderr);
  _exit(rc);
}

// The supervisor's one line: "ready" or what went wrong; "" when it said nothing in time.
std::string ReadReport(int fd) {
  std::string text;
  const auto deadline = Clock::now() + kReportTimeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return "";
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[256];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

void StartSession(const SessionFiles& files, const std::vector<std::string>& desktop,
                  long idleSeconds, const std::string& display) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the supervisor");
  rtl::TDescriptor readEnd(ends[0]), writeEnd(ends[1]);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start the supervisor");
  if (pid == 0) Supervise(files, desktop, idleSeconds, display, writeEnd.Get());
  writeEnd.Reset();
  const std::string report = ReadReport(readEnd.Get());
  if (report == "ready") return;
  if (report.empty()) kill(pid, SIGTERM);
  throw std::runtime_error("the session of " + files.prefix + " did not start: " +
                           (report.empty() ? "no word from its supervisor in time" : report) +
                           " (" + files.log + ")");
}

void StopSession(const SessionFiles& files) {
  if (access(files.owner.c_str(), F_OK) != 0) return;
  if (LockFile(files.owner, LOCK_SH | LOCK_NB).Get() >= 0) return;  // no supervisor
  const long pid = std::strtol(ReadText(files.owner).c_str(), nullptr, 10);
  // A supervisor leads its session: a process id that is not one is not ours to signal.
  if (pid > 0 && getsid(static_cast<pid_t>(pid)) == pid) kill(static_cast<pid_t>(pid), SIGTERM);
  const auto deadline = Clock::now() + kStopTimeout;
  while (LockFile(files.owner, LOCK_SH | LOCK_NB).Get() < 0) {
    if (Clock::now() > deadline)
      throw std::runtime_error("the session of " + files.prefix + " did not end");
    usleep(20000);
  }
}

}  // namespace sessiond
