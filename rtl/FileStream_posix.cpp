// The file stream on POSIX, for the native build of the portable parts and the tools.
// Windows paths are mapped to POSIX ones (backslash -> slash). POSIX has no mandatory
// sharing, so the sharing mode is accepted and not enforced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "rtl/Descriptor_posix.h"
#include "rtl/Errors.h"
#include "rtl/PosixPath.h"
#include "rtl/Streams.h"
#include "rtl/Transfer.h"

namespace rtl {

struct TFileStream::Handle {
  TDescriptor fd;
};

namespace {
bool IsRegularFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

TFileStream::TFileStream(const std::string& path, FileMode mode, ShareMode /*share*/)
    : path_(path), handle_(std::make_unique<Handle>()), writing_(mode != FileMode::OpenRead) {
  const std::string p = ToPosixPath(path);
  if (mode == FileMode::OpenRead) {
    handle_->fd.Reset(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
    if (handle_->fd.Get() < 0 || !IsRegularFile(handle_->fd.Get()))
      throw EFOpenError(FormatText(kCannotOpenFile, path));
  } else {
    handle_->fd.Reset(::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (handle_->fd.Get() < 0 || !IsRegularFile(handle_->fd.Get())) ThrowCreateError(path);
  }
}

TFileStream::TFileStream(const std::string& path, int openFile, FileMode mode)
    : path_(path), handle_(std::make_unique<Handle>()), writing_(mode != FileMode::OpenRead) {
  handle_->fd.Reset(openFile);
}

TFileStream::~TFileStream() = default;

int64_t TFileStream::Read(void* buffer, int64_t count) {
  auto* p = static_cast<char*>(buffer);
  return TransferInPieces(count, [&](int64_t at, int64_t length) -> int64_t {
    ssize_t got;
    do got = ::read(handle_->fd.Get(), p + at, static_cast<size_t>(length));
    while (got < 0 && errno == EINTR);
    return got;
  });
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  const auto* p = static_cast<const char*>(buffer);
  return TransferInPieces(count, [&](int64_t at, int64_t length) -> int64_t {
    ssize_t put;
    do put = ::write(handle_->fd.Get(), p + at, static_cast<size_t>(length));
    while (put < 0 && errno == EINTR);
    return put;
  });
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Begin     ? SEEK_SET
                     : origin == SeekOrigin::Current ? SEEK_CUR
                                                     : SEEK_END;
  const off_t result = ::lseek(handle_->fd.Get(), static_cast<off_t>(offset), whence);
  if (result < 0) {
    // A stream made for writing fails as a write would; one opened to read, as a read.
    if (writing_) ThrowWriteError();
    throw EStreamError(kStreamReadError);
  }
  return result;
}

int64_t TFileStream::Size() {
  struct stat st {};
  if (::fstat(handle_->fd.Get(), &st) != 0) ThrowReadError();
  return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t size) {
  if (::ftruncate(handle_->fd.Get(), static_cast<off_t>(size)) != 0) ThrowWriteError();
  if (Position() > size) Seek(size, SeekOrigin::Begin);
}

}  // namespace rtl
