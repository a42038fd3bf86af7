/*
 * Spawns Xvfb with the write end of a pipe and takes the display number read back from it as the
 * sign of readiness; an empty number becomes an exception.
 */
#include "Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <stdexcept>

#include "Spawn.h"
#include "rtl/Descriptor_posix.h"

namespace sessiond {

namespace {

// A first start on a loaded machine can take a while.
constexpr auto kStartTimeout = std::chrono::seconds(60);

// The display number Xvfb writes, once it accepts clients, as one line; "" if it ended first.
std::string ReadNumber(int fd) {
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, so the deadline check above alone decides
    // when to give up.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char c = 0;
    const ssize_t got = read(fd, &c, 1);
    if (got <= 0 || c == '\n') return number;
    if (std::isdigit(static_cast<unsigned char>(c))) number += c;
  }
}

}  // namespace

Display StartXvfb() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for Xvfb");
  rtl::TDescriptor readEnd(ends[0]), writeEnd(ends[1]);
  SpawnOptions options;
  options.dieWithParent = true;
  options.passFd = writeEnd.Get();
  Display display;
  display.pid = Spawn(
      {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, options);
  // The parent's copy must be closed before reading: while it is open, an Xvfb that dies early
  // gives no end of file, and ReadNumber would wait the full 60 seconds.
  writeEnd.Reset();
  const std::string number = ReadNumber(readEnd.Get());
  if (number.empty()) {
    // After a timeout Xvfb may still be running, so it is killed before the wait.
    kill(display.pid, SIGKILL);
    WaitExit(display.pid);
    throw std::runtime_error("Xvfb did not start");
  }
  display.name = ":" + number;
  return display;
}

}  // namespace sessiond
