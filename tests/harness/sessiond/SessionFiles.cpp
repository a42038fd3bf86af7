/*
 * Names a session's state files, reads and writes them, and locks them with flock. A lock belongs
 * to the open descriptor LockFile returns, so it lasts as long as the caller keeps that open.
 * Alive joins both sides: the marker and text files must be there, and the owner lock must be
 * refused.
 */
#include "SessionFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace sessiond {

// Members initialise in declaration order, so dir must stay declared before the paths built from
// it.
SessionFiles::SessionFiles(const std::string& prefixPath)
    : prefix(prefixPath),
      dir(prefixPath + ".session"),
      lock(dir + "/lock"),
      owner(dir + "/owner"),
      ready(dir + "/ready"),
      display(dir + "/display"),
      lease(dir + "/lease"),
      log(dir + "/log") {}

rtl::TDescriptor LockFile(const std::string& path, int operation) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  rtl::TDescriptor file(fd);
  int rc;
  while ((rc = flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return rtl::TDescriptor(rc == 0 ? file.Release() : -1);
}

bool Alive(const SessionFiles& files) {
  if (access(files.ready.c_str(), F_OK) != 0 || ReadText(files.display).empty()) return false;
  // Checked before locking because LockFile would create a missing owner file.
  if (access(files.owner.c_str(), F_OK) != 0) return false;
  // A shared lock is had unless the supervisor holds its exclusive one; two checks at once do
  // not see each other.
  return LockFile(files.owner, LOCK_SH | LOCK_NB).Get() < 0;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

void WriteText(const std::string& path, const std::string& text) {
  // A sibling name keeps the rename within one directory, where it replaces the file atomically.
  const std::string partial = path + ".new";
  {
    std::ofstream out(partial, std::ios::trunc);
    out << text << '\n';
    if (!out.flush()) throw std::runtime_error("cannot write " + partial);
  }
  if (rename(partial.c_str(), path.c_str()) != 0)
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

void Touch(const std::string& path) {
  const rtl::TDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  // Opening alone leaves an existing file's time unchanged; null times mean now.
  if (file.Get() < 0 || futimens(file.Get(), nullptr) != 0)
    throw std::runtime_error("cannot touch " + path + ": " + std::strerror(errno));
}

}  // namespace sessiond
