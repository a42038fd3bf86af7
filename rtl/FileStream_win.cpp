// The file stream on Win32: CreateFileA with the requested sharing.
#include <windows.h>

#include <algorithm>

#include "rtl/Errors.h"
#include "rtl/Streams.h"
#include "rtl/Transfer.h"
#include "rtl/WinHandle.h"

namespace rtl {

struct TFileStream::Handle {
  TWinHandle h;
};

namespace {

DWORD ShareFlags(ShareMode share) {
  switch (share) {
    case ShareMode::DenyNone:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
    case ShareMode::DenyWrite:
      return FILE_SHARE_READ;
    case ShareMode::Exclusive:
      return 0;
  }
  return 0;
}

}  // namespace

TFileStream::TFileStream(const std::string& path, FileMode mode, ShareMode share)
    : path_(path), handle_(std::make_unique<Handle>()), writing_(mode != FileMode::OpenRead) {
  if (mode == FileMode::OpenRead) {
    handle_->h.Reset(CreateFileA(path.c_str(), GENERIC_READ, ShareFlags(share), nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle_->h) throw EFOpenError(FormatText(kCannotOpenFile, path));
  } else {
    // Windows refuses to replace a read-only, hidden or system file by CREATE_ALWAYS with
    // plain attributes; some emulations of it (Wine, above all as root) replace it anyway.
    // Refusing it here makes the outcome the same everywhere.
    const DWORD existing = GetFileAttributesA(path.c_str());
    constexpr DWORD kProtected =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (existing & kProtected) != 0)
      ThrowCreateError(path);
    handle_->h.Reset(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, ShareFlags(share),
                                 nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle_->h) ThrowCreateError(path);
  }
}

TFileStream::TFileStream(const std::string& path, void* openFile)
    : path_(path), handle_(std::make_unique<Handle>()), writing_(true) {
  handle_->h.Reset(static_cast<HANDLE>(openFile));
}

TFileStream::~TFileStream() = default;

int64_t TFileStream::Read(void* buffer, int64_t count) {
  auto* p = static_cast<char*>(buffer);
  return TransferInPieces(count, [&](int64_t at, int64_t length) -> int64_t {
    DWORD got = 0;
    return ReadFile(handle_->h.Get(), p + at, static_cast<DWORD>(length), &got, nullptr) ? got : 0;
  });
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  const auto* p = static_cast<const char*>(buffer);
  return TransferInPieces(count, [&](int64_t at, int64_t length) -> int64_t {
    DWORD put = 0;
    return WriteFile(handle_->h.Get(), p + at, static_cast<DWORD>(length), &put, nullptr) ? put : 0;
  });
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
  const DWORD method = origin == SeekOrigin::Begin     ? FILE_BEGIN
                       : origin == SeekOrigin::Current ? FILE_CURRENT
                                                       : FILE_END;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER result;
  if (!SetFilePointerEx(handle_->h.Get(), distance, &result, method)) {
    // A stream made for writing fails as a write would; one opened to read, as a read.
    if (writing_) ThrowWriteError();
    throw EStreamError(kStreamReadError);
  }
  return result.QuadPart;
}

int64_t TFileStream::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_->h.Get(), &size)) ThrowReadError();
  return size.QuadPart;
}

void TFileStream::SetSize(int64_t size) {
  const int64_t here = Position();
  Seek(size, SeekOrigin::Begin);
  if (!SetEndOfFile(handle_->h.Get())) ThrowWriteError();
  Seek(std::min(here, size), SeekOrigin::Begin);
}

}  // namespace rtl
