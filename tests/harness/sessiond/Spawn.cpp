/*
 * Forks and execs programs, and turns the way they end into one exit code. Spawn builds the
 * argument array and reads the descriptor limit before forking, so the child has only system calls
 * left to make. A failure after the fork therefore reaches the caller as exit code 127 from
 * WaitExit, not as an exception.
 */
#include "Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace sessiond {

namespace {

// Closes every descriptor from `first` on: close_range where the kernel has it, else one by one.
void CloseFrom(int first, long openMax) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, first, ~0U, 0) == 0) return;
#endif
  for (long fd = first; fd < openMax; ++fd) close(static_cast<int>(fd));
}

// In the child, between fork and exec: only system calls.
[[noreturn]] void BecomeProgram(char* const* argv, const SpawnOptions& options, long openMax) {
  // Blocked and ignored signals survive exec: without this reset, a program started by the
  // supervisor would inherit its blocked SIGTERM and ignored SIGPIPE.
  sigset_t all;
  sigemptyset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) signal(sig, SIG_DFL);
  if (options.dieWithParent) prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) _exit(127);
  for (int std = 0; std <= 2; ++std) dup2(null, std);
  int keep = 2;
  if (options.passFd >= 0) {
    dup2(options.passFd, 3);
    fcntl(3, F_SETFD, 0);  // dup2 onto itself keeps close-on-exec
    keep = 3;
  }
  // With passFd 7, descriptor 3 is its copy and closing starts at 4, taking 7 too; without one it
  // starts at 3.
  CloseFrom(keep + 1, openMax);
  execvp(argv[0], argv);
  _exit(127);
}

}  // namespace

void CloseDescriptorsFrom(int first) { CloseFrom(first, sysconf(_SC_OPEN_MAX)); }

pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const long openMax = sysconf(_SC_OPEN_MAX);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(errno));
  if (pid == 0) BecomeProgram(args.data(), options, openMax);
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  // Exit code 2 stays 2; death by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunToEnd(const std::vector<std::string>& argv) { return WaitExit(Spawn(argv)); }

}  // namespace sessiond
