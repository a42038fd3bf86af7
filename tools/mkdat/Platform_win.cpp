// The packer's system services on Windows. Names and texts are ANSI already; the file
// streams are the platform layer's. Reparse points (links, junctions) are not followed.
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "rtl/Errors.h"
#include "rtl/FileRoutines.h"
#include "tools/mkdat/Platform.h"

namespace mkdat {

namespace {

struct FindHandle {
  HANDLE h;
  ~FindHandle() {
    if (h != INVALID_HANDLE_VALUE) ::FindClose(h);
  }
};

std::string FullPath(const std::string& path) {
  char buffer[MAX_PATH * 4];
  char* filePart = nullptr;
  const DWORD n = ::GetFullPathNameA(path.c_str(), sizeof buffer, buffer, &filePart);
  return n == 0 || n >= sizeof buffer ? std::string() : std::string(buffer, n);
}

std::string SystemReason() { return "Windows error " + std::to_string(::GetLastError()); }

}  // namespace

const char kNativeSeparator = '\\';

bool NativeToAnsi(const std::string& native, std::string& ansi) {
  ansi = native;
  return true;
}

std::string AnsiToNative(const std::string& ansi) { return ansi; }

std::string FolderOf(const std::string& path) {
  const size_t at = path.find_last_of("\\/:");
  if (at == std::string::npos) return ".";
  return path[at] == ':' || at == 0 || path[at - 1] == ':' ? path.substr(0, at + 1)
                                                           : path.substr(0, at);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '\\' || last == '/' || last == ':' ? folder + name : folder + "\\" + name;
}

NodeInfo Inspect(const std::string& path, bool followLinks) {
  NodeInfo info;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return info;
  info.size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && !followLinks) {
    info.kind = NodeKind::Symlink;
  } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    info.kind = NodeKind::Folder;
  } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
    info.kind = NodeKind::Special;
  } else {
    info.kind = NodeKind::File;
  }
  // Without links being followed no folder can be reached twice; a distinct number each.
  static uint64_t next = 0;
  info.inode = ++next;
  return info;
}

std::vector<std::string> ListFolder(const std::string& path) {
  WIN32_FIND_DATAA data{};
  FindHandle find{::FindFirstFileA(JoinPath(path, "*").c_str(), &data)};
  if (find.h == INVALID_HANDLE_VALUE)
    throw rtl::Exception("cannot read the folder " + path + ": " + SystemReason());
  std::vector<std::string> names;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileA(find.h, &data));
  return names;
}

std::string CanonicalPath(const std::string& path) {
  std::string full = FullPath(path);
  while (full.size() > 3 && (full.back() == '\\' || full.back() == '/')) full.pop_back();
  return full;
}

bool IsInsideFolder(const std::string& canonicalRoot, const std::string& canonicalPath) {
  const std::string prefix = canonicalRoot.back() == '\\' ? canonicalRoot : canonicalRoot + "\\";
  return canonicalPath.size() > prefix.size() &&
         ::CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, prefix.data(),
                          static_cast<int>(prefix.size()), canonicalPath.data(),
                          static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

std::string ReadProblem(const std::string& path) {
  try {
    rtl::TFileStream probe(path, rtl::FileMode::OpenRead, rtl::ShareMode::DenyWrite);
    return "";
  } catch (const rtl::Exception& e) {
    return e.Message();
  }
}

std::unique_ptr<rtl::TStream> OpenInput(const std::string& path) {
  return std::make_unique<rtl::TFileStream>(path, rtl::FileMode::OpenRead,
                                            rtl::ShareMode::DenyWrite);
}

struct OutputFile::Impl {
  std::string finalPath;
  std::string tempPath;
  std::unique_ptr<rtl::TFileStream> stream;
  bool committed = false;
};

OutputFile::OutputFile(const std::string& finalPath) : impl_(std::make_unique<Impl>()) {
  impl_->finalPath = finalPath;
  for (unsigned attempt = 0; attempt < 100 && !impl_->stream; ++attempt) {
    char suffix[32];
    const unsigned long salt = (::GetTickCount() ^ (::GetCurrentProcessId() << 8)) + attempt;
    std::snprintf(suffix, sizeof suffix, ".tmp-%06lX", salt & 0xFFFFFFul);
    const std::string candidate = finalPath + suffix;
    if (::GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    impl_->tempPath = candidate;
    impl_->stream = std::make_unique<rtl::TFileStream>(candidate, rtl::FileMode::Create,
                                                       rtl::ShareMode::Exclusive);
  }
  if (!impl_->stream) throw rtl::Exception("cannot create a file beside " + finalPath);
}

OutputFile::~OutputFile() {
  if (impl_->committed || impl_->tempPath.empty()) return;
  impl_->stream.reset();
  ::DeleteFileA(impl_->tempPath.c_str());
}

rtl::TStream& OutputFile::Stream() { return *impl_->stream; }
const std::string& OutputFile::TempPath() const { return impl_->tempPath; }

void OutputFile::Commit() {
  impl_->stream.reset();
  if (!::MoveFileExA(impl_->tempPath.c_str(), impl_->finalPath.c_str(), MOVEFILE_REPLACE_EXISTING))
    throw rtl::Exception("cannot rename " + impl_->tempPath + " to " + impl_->finalPath + ": " +
                         SystemReason());
  impl_->committed = true;
}

std::unique_ptr<rtl::TStream> CreateFileBeneath(const std::string& root,
                                                const std::vector<std::string>& parts) {
  if (parts.empty()) throw rtl::Exception("empty entry name");
  std::string path = root;
  for (const std::string& part : parts) path = JoinPath(path, part);
  // The name was checked part by part; the resolved path must still lie inside root.
  if (!IsInsideFolder(CanonicalPath(root), FullPath(path)))
    throw rtl::Exception(path + " lies outside " + root);
  const std::string folder = FolderOf(path);
  if (!rtl::ForceDirectories(folder)) throw rtl::Exception("cannot create the folder " + folder);
  return std::make_unique<rtl::TFileStream>(path, rtl::FileMode::Create, rtl::ShareMode::Exclusive);
}

void EnsureFolder(const std::string& path) {
  if (!rtl::ForceDirectories(path)) throw rtl::Exception("cannot create the folder " + path);
}

bool StderrIsTerminal() { return ::_isatty(_fileno(stderr)) != 0; }

}  // namespace mkdat
