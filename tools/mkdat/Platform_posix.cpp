// The packer's system services on Linux and other POSIX systems.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include "rtl/Descriptor_posix.h"
#include "rtl/Errors.h"
#include "rtl/TextRoutines.h"
#include "tools/mkdat/EntryNames.h"
#include "tools/mkdat/Platform.h"

namespace mkdat {

namespace fs = std::filesystem;

namespace {

// Reads errno, so it must be called before another system call can overwrite the failed call's
// code.
std::string Reason() { return std::strerror(errno); }

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw rtl::Exception(what + " " + path + ": " + Reason());
}

// An interrupted pack (Ctrl+C, a kill) removes its temporary archive before it ends: the
// handler may only use async-signal-safe calls, so the path waits in a fixed buffer.
char gTempPath[PATH_MAX + 1];
// Tells the handler whether gTempPath holds a complete path. The type is one that a signal handler
// may read while the main program writes it.
volatile sig_atomic_t gTempPathSet = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Restores the default action and raises the signal again, so the process still ends by that
// signal and its parent sees an interrupted run, not a normal exit.
extern "C" void RemoveTempAndDie(int signal) {
  if (gTempPathSet) ::unlink(gTempPath);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Keeps the handlers installed for as long as it lives and puts the previous ones back afterwards.
// The path buffer and the flag are global, so only one instance may be armed at a time.
class SignalCleanup {
 public:
  explicit SignalCleanup(const std::string& path) {
    // A path of exactly PATH_MAX bytes still fits, since the buffer has one more for the
    // terminating zero. For a longer one nothing is installed, and armed_ stays false so that the
    // destructor restores nothing.
    if (path.size() > PATH_MAX) return;
    std::memcpy(gTempPath, path.c_str(), path.size() + 1);
    struct sigaction action {};
    action.sa_handler = RemoveTempAndDie;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kCleanupSignals); ++i)
      ::sigaction(kCleanupSignals[i], &action, &previous_[i]);
    // Set last, after the path is copied, so the handler cannot unlink a half-written name.
    gTempPathSet = 1;
    armed_ = true;
  }
  ~SignalCleanup() {
    if (!armed_) return;
    for (size_t i = 0; i < std::size(kCleanupSignals); ++i)
      ::sigaction(kCleanupSignals[i], &previous_[i], nullptr);
    gTempPathSet = 0;
  }
  SignalCleanup(const SignalCleanup&) = delete;
  SignalCleanup& operator=(const SignalCleanup&) = delete;

 private:
  bool armed_ = false;
  struct sigaction previous_[std::size(kCleanupSignals)]{};
};

}  // namespace

const char kNativeSeparator = '/';

bool NativeToAnsi(const std::string& native, std::string& ansi) {
  return rtl::Utf8ToCp1251(native, ansi);
}

std::string AnsiToNative(const std::string& ansi) { return rtl::Cp1251ToUtf8(ansi); }

std::string FolderOf(const std::string& path) {
  // A bare "out.dat" has an empty parent and becomes ".", while "/out.dat" gives "/".
  const std::string folder = fs::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

std::string FileNameOf(const std::string& path) {
  const size_t at = path.find_last_of('/');
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return (fs::path(folder) / name).string();
}

NodeInfo Inspect(const std::string& path, bool followLinks) {
  struct stat st {};
  NodeInfo info;
  // lstat describes a link itself, stat what it leads to. Any failure, a refused access as well as
  // an absent file, comes back as Missing.
  const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) return info;
  info.size = st.st_size;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  if (S_ISREG(st.st_mode)) {
    info.kind = NodeKind::File;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = NodeKind::Folder;
  } else if (S_ISLNK(st.st_mode)) {
    info.kind = NodeKind::Symlink;
  } else {
    info.kind = NodeKind::Special;
  }
  return info;
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  // The iterator leaves out "." and ".." by itself. An error while opening or advancing ends the
  // loop and is thrown below, so a partly read folder is not returned as a whole one.
  for (fs::directory_iterator item(path, error), end; !error && item != end; item.increment(error))
    names.push_back(item->path().filename().string());
  if (error) throw rtl::Exception("cannot read the folder " + path + ": " + error.message());
  return names;
}

std::string CanonicalPath(const std::string& path) {
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  return error ? std::string() : resolved.string();
}

bool IsInsideFolder(const std::string& canonicalRoot, const std::string& canonicalPath) {
  // The separator at the end keeps siblings apart: for the root "/src", "/src/a" is inside, but
  // "/src2/a" is not. "/src" itself is not inside either, as the path must be longer than the
  // prefix.
  const std::string prefix = canonicalRoot == "/" ? "/" : canonicalRoot + "/";
  return canonicalPath.size() > prefix.size() &&
         canonicalPath.compare(0, prefix.size(), prefix) == 0;
}

std::string ReadProblem(const std::string& path) {
  // One system call per file; should the file become unreadable before it is packed, the
  // open while packing fails and the run ends without leaving an archive.
  return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0 ? std::string() : Reason();
}

std::unique_ptr<rtl::TStream> OpenInput(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open", path);
  return std::make_unique<rtl::TFileStream>(path, fd, rtl::FileMode::OpenRead);
}

std::unique_ptr<rtl::TStream> OpenScannedFile(const std::string& path, const NodeInfo& scanned,
                                              const std::string& shownAs) {
  const std::string changed = shownAs + ": changed since the folder was scanned: ";
  rtl::TDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.Get() < 0) {
    if (errno == ELOOP) throw rtl::Exception(changed + "now a symbolic link, not followed");
    if (errno == ENOENT) throw rtl::Exception(changed + "gone");
    Fail("cannot open", shownAs);
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) Fail("cannot open", shownAs);
  if (S_ISDIR(st.st_mode)) throw rtl::Exception(changed + "now a folder");
  if (!S_ISREG(st.st_mode))
    throw rtl::Exception(changed + "now a device, a FIFO or a socket, not read");
  if (st.st_dev != scanned.device || st.st_ino != scanned.inode)
    throw rtl::Exception(changed + "now another file, not read");
  // Reads of a plain file do not wait anyway; the flag goes so that nothing else changes.
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    Fail("cannot open", shownAs);
  return std::make_unique<rtl::TFileStream>(shownAs, fd.Release(), rtl::FileMode::OpenRead);
}

struct OutputFile::Impl {
  std::string finalPath;
  std::string tempPath;
  std::unique_ptr<rtl::TFileStream> stream;
  std::unique_ptr<SignalCleanup> cleanup;
  bool committed = false;
};

OutputFile::OutputFile(const std::string& finalPath) : impl_(std::make_unique<Impl>()) {
  impl_->finalPath = finalPath;
  // Being in the same folder, the temporary file is on the same file system as the final path,
  // which rename requires. mkstemp overwrites the six X in place, so pattern then holds the real
  // name.
  std::string pattern = finalPath + ".tmp-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) Fail("cannot create a file beside", finalPath);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  impl_->tempPath = pattern;
  impl_->stream = std::make_unique<rtl::TFileStream>(pattern, fd, rtl::FileMode::Create);
  impl_->cleanup = std::make_unique<SignalCleanup>(pattern);
  // mkstemp makes the file private (0600); an archive is an ordinary file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The umask can only be read by setting it, hence the two calls above. With a mask of 022 the
  // file gets 0644.
  if (::fchmod(fd, 0666 & ~mask) != 0) {
    // The destructor does not run when the constructor throws, so the file is removed here. The
    // reason is saved first because unlink may change errno.
    const std::string reason = Reason();
    ::unlink(pattern.c_str());
    throw rtl::Exception("cannot set the mode of " + pattern + ": " + reason);
  }
}

OutputFile::~OutputFile() {
  if (impl_->committed) return;
  // The signal handlers are given up last, so an interruption during the removal still deletes the
  // file.
  impl_->stream.reset();
  ::unlink(impl_->tempPath.c_str());
  impl_->cleanup.reset();
}

rtl::TStream& OutputFile::Stream() { return *impl_->stream; }
const std::string& OutputFile::TempPath() const { return impl_->tempPath; }

void OutputFile::Commit() {
  // The stream is closed before the rename, so the finished file appears under its final name. If
  // the rename fails, committed stays false and the destructor removes the temporary file.
  impl_->stream.reset();
  if (::rename(impl_->tempPath.c_str(), impl_->finalPath.c_str()) != 0)
    Fail("cannot rename " + impl_->tempPath + " to", impl_->finalPath);
  impl_->committed = true;
  impl_->cleanup.reset();
}

namespace {

// Why the name at folder/name, found there already, is kept: "" when it is a plain file with
// one name, which may be replaced. Asked of the name itself, never of what it leads to, and
// without opening it: a FIFO or a device is neither waited on nor touched.
std::string WhyKept(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Reason();
  if (S_ISLNK(st.st_mode)) return "a symbolic link, not followed";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO, not opened";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not opened";
  if (!S_ISREG(st.st_mode)) return "neither a file nor a folder (a socket), not opened";
  // As Windows shows it (Wine too): a file nobody may write is read-only, which the installer
  // keeps.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "a read-only file";
  if (st.st_nlink != 1)
    return "a file with " + std::to_string(st.st_nlink) +
           " names (a hard link), not written through";
  return "";
}

}  // namespace

struct EntryWriter::Impl {
  std::string root;
  rtl::TDescriptor folder;
  size_t rootLength = 0;  // of root's full path with its trailing separator
};

EntryWriter::EntryWriter(const std::string& root) : impl_(std::make_unique<Impl>()) {
  impl_->root = root;
  impl_->folder.Reset(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (impl_->folder.Get() < 0) Fail("cannot open the folder", root);
  const std::string full = CanonicalPath(root);
  impl_->rootLength = (full.empty() ? root : full).size() + 1;
}

EntryWriter::~EntryWriter() = default;

std::unique_ptr<rtl::TStream> EntryWriter::Create(const std::string& ansiName) {
  const std::string shownName = JoinPath(impl_->root, AnsiToNative(ansiName));
  const uUtils::EntryPath path = uUtils::SplitEntryPath(ansiName, impl_->rootLength);
  if (path.fault != uUtils::EntryPathFault::None)
    throw rtl::Exception(shownName + ": " +
                         DescribePathFault(path.fault, impl_->rootLength + ansiName.size()));
  rtl::TDescriptor held;
  int folder = impl_->folder.Get();
  std::string shown = impl_->root;
  for (const uUtils::EntryFolder& part : path.folders) {
    const std::string native = AnsiToNative(part.name);
    shown = JoinPath(shown, native);
    if (part.make && ::mkdirat(folder, native.c_str(), 0777) != 0 && errno != EEXIST)
      Fail("cannot create the folder", shown);
    // O_NOFOLLOW: a link planted under root must not lead the writing out of it.
    const int next =
        ::openat(folder, native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      if (errno == ENOENT)
        throw rtl::Exception("cannot enter the folder " + shown +
                             ": missing (a folder before a '/' is entered, never made)");
      Fail("cannot enter the folder", shown);
    }
    held.Reset(next);
    folder = next;
  }
  const std::string file = AnsiToNative(path.file);
  shown = JoinPath(shown, file);
  // Created exclusively: nothing at the name is opened, followed or truncated. A plain file
  // with one name is removed first (its name only) and created anew, as the installer does.
  constexpr int kNewFile = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(folder, file.c_str(), kNewFile, 0666);
  if (fd < 0 && errno == EEXIST) {
    if (const std::string why = WhyKept(folder, file); !why.empty())
      throw rtl::Exception(shown + " exists and is not a plain file with one name (" + why +
                           "): kept, the entry not written");
    if (::unlinkat(folder, file.c_str(), 0) != 0) Fail("cannot replace", shown);
    fd = ::openat(folder, file.c_str(), kNewFile, 0666);
  }
  if (fd < 0) Fail("cannot create", shown);
  return std::make_unique<rtl::TFileStream>(shown, fd, rtl::FileMode::Create);
}

void EnsureFolder(const std::string& path) {
  std::error_code error;
  // Links are followed, so a link to a folder is accepted. An existing file skips the creation and
  // is reported as "not a folder" by the second look.
  const NodeKind before = Inspect(path, true).kind;
  if (before == NodeKind::Missing) fs::create_directories(path, error);
  if (error) throw rtl::Exception("cannot create the folder " + path + ": " + error.message());
  if (Inspect(path, true).kind != NodeKind::Folder) throw rtl::Exception("not a folder: " + path);
}

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace mkdat
