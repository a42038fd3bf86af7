// The packer's system services on Windows. Names and texts are ANSI already; the file
// streams are the platform layer's. Links and junctions (reparse points) follow the same
// rule as on Linux: resolved by the system, then checked against the source folder. What
// extract writes goes through the installer's own way below a folder (util/HeldFolder_win.h).
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "rtl/Errors.h"
#include "rtl/FileRoutines.h"
#include "rtl/WinHandle.h"
#include "tools/mkdat/EntryNames.h"
#include "tools/mkdat/Platform.h"
#include "util/HeldFolder_win.h"
#include "util/HeldTree_win.h"
#include "util/SystemPaths_win.h"
#include "util/uUtils.h"

namespace mkdat {

namespace {

// A handle for asking about a file or folder (links followed), not for reading it.
HANDLE OpenForQuery(const std::string& path) {
  // Access 0 asks for attributes only, so the open needs no right to read the contents, and the
  // full sharing flags keep it from disturbing programs that have the file open. Without
  // FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened at all.
  return ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Reads the thread's last error, so it has to come before any other system call that could replace
// it.
std::string SystemReason() { return uUtils::SystemErrorText(::GetLastError()); }

}  // namespace

const char kNativeSeparator = '\\';

// The text is in the archive's code page already, so it is copied and the answer is always true.
bool NativeToAnsi(const std::string& native, std::string& ansi) {
  ansi = native;
  return true;
}

std::string AnsiToNative(const std::string& ansi) { return ansi; }

std::string FolderOf(const std::string& path) {
  const size_t at = path.find_last_of("\\/:");
  if (at == std::string::npos) return ".";
  // The separator stays when cutting it would change the meaning: "C:\a" gives "C:\", "C:a" gives
  // "C:" and "\a" gives "\", while "C:\dir\a" gives "C:\dir". "C:" alone would mean the drive's
  // current folder, not its root.
  return path[at] == ':' || at == 0 || path[at - 1] == ':' ? path.substr(0, at + 1)
                                                           : path.substr(0, at);
}

std::string FileNameOf(const std::string& path) {
  const size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  // Nothing is put after a colon: "C:" and "x" give "C:x", whereas an added backslash would move
  // the name to the drive's root.
  return last == '\\' || last == '/' || last == ':' ? folder + name : folder + "\\" + name;
}

NodeInfo Inspect(const std::string& path, bool followLinks) {
  NodeInfo info;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // These are the attributes of the name itself, so a link shows as a reparse point here. A
  // failure for whatever reason leaves the kind at Missing.
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return info;
  info.size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // Decided before the folder test, because a link to a folder carries the directory attribute
  // too. Device and inode stay 0 for a link.
  if (reparse && !followLinks) {
    info.kind = NodeKind::Symlink;
    return info;
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
    info.kind = NodeKind::Special;
    return info;
  }
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !reparse) {
    // The volume and file index too, so that the pack opens this very file again.
    const rtl::TWinHandle file(OpenForQuery(path));
    BY_HANDLE_FILE_INFORMATION about{};
    // When the query fails the node is still a File, but with device and inode 0, and
    // OpenScannedFile compares against those values later.
    if (file && ::GetFileInformationByHandle(file.Get(), &about)) {
      info.device = about.dwVolumeSerialNumber;
      info.inode = (static_cast<uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
    }
    info.kind = NodeKind::File;
    return info;
  }
  // A folder, or what a link leads to: the target's own attributes, and for folders the
  // volume and file index that tell a folder reached twice (a link into its ancestors).
  const rtl::TWinHandle target(OpenForQuery(path));
  BY_HANDLE_FILE_INFORMATION about{};
  // A link whose target cannot be opened ends here with the kind still Missing, as does a folder
  // that cannot be opened.
  if (!target || !::GetFileInformationByHandle(target.Get(), &about)) return info;
  info.kind =
      (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? NodeKind::Folder : NodeKind::File;
  info.size = (static_cast<int64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
  info.device = about.dwVolumeSerialNumber;
  info.inode = (static_cast<uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
  return info;
}

std::vector<std::string> ListFolder(const std::string& path) {
  WIN32_FIND_DATAA data{};
  const rtl::TFindHandle find(::FindFirstFileA(JoinPath(path, "*").c_str(), &data));
  if (!find) throw rtl::Exception("cannot read the folder " + path + ": " + SystemReason());
  std::vector<std::string> names;
  // FindFirstFileA has already delivered the first name, so the body runs before the next one is
  // fetched.
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileA(find.Get(), &data));
  return names;
}

std::string CanonicalPath(const std::string& path) {
  const rtl::TWinHandle target(OpenForQuery(path));
  if (!target) return "";
  char buffer[MAX_PATH * 4];
  const DWORD n =
      ::GetFinalPathNameByHandleA(target.Get(), buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  // On success n is the length without the terminating zero; when the buffer is too small it is
  // the size needed. Hence n at or above the buffer's size means that nothing usable was written.
  if (n == 0 || n >= sizeof buffer) return "";
  std::string final(buffer, n);
  // A network path keeps the backslash at index 7 and gets one more in front:
  // "\\?\UNC\server\share" becomes "\\server\share". The plain prefix below is simply cut, so
  // "\\?\C:\dir" becomes "C:\dir"; the limit of 3 characters then spares the backslash of a root
  // such as "C:\".
  if (final.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\" + final.substr(7);
  if (final.compare(0, 4, "\\\\?\\") == 0) final.erase(0, 4);
  while (final.size() > 3 && final.back() == '\\') final.pop_back();
  return final;
}

bool IsInsideFolder(const std::string& canonicalRoot, const std::string& canonicalPath) {
  return uUtils::IsPathBeneath(canonicalRoot, canonicalPath);
}

std::string ReadProblem(const std::string& path) {
  try {
    // Opened with the same mode and share mode as in OpenInput, so that the answer fits the later
    // open; the two should change together. The probe is closed again on return.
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

std::unique_ptr<rtl::TStream> OpenScannedFile(const std::string& path, const NodeInfo& scanned,
                                              const std::string& shownAs) {
  const std::string changed = shownAs + ": changed since the folder was scanned: ";
  // The name itself, never what a link at it leads to; a folder opens too, to be named.
  rtl::TWinHandle file(
      ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) {
    // Kept in a variable at once, because it is both compared and put into the message, and
    // building strings in between could disturb it.
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      throw rtl::Exception(changed + "gone");
    throw rtl::Exception("cannot open " + shownAs + ": " + uUtils::SystemErrorText(error));
  }
  // From here on the questions go to the open handle, not to the path, so what is checked is the
  // very object that will be read, even if the name comes to mean something else.
  BY_HANDLE_FILE_INFORMATION about{};
  if (!::GetFileInformationByHandle(file.Get(), &about))
    throw rtl::Exception("cannot open " + shownAs + ": " + SystemReason());
  // Comes before the folder test: a junction has both attributes and would otherwise be reported
  // as a folder.
  if (about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    throw rtl::Exception(changed + "now a link, not followed");
  if (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    throw rtl::Exception(changed + "now a folder");
  if ((about.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) ||
      ::GetFileType(file.Get()) != FILE_TYPE_DISK)
    throw rtl::Exception(changed + "now a device, a FIFO or a socket, not read");
  // Joined from its halves exactly as Inspect does it; the comparison holds only while both build
  // the number the same way.
  const uint64_t index = (static_cast<uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
  if (about.dwVolumeSerialNumber != scanned.device || index != scanned.inode)
    throw rtl::Exception(changed + "now another file, not read");
  // Release hands the handle over to the stream; the refusals above leave it with the local owner.
  return std::make_unique<rtl::TFileStream>(shownAs, file.Release());
}

// committed decides whether the destructor deletes tempPath, and an empty tempPath means that no
// name was chosen yet.
struct OutputFile::Impl {
  std::string finalPath;
  std::string tempPath;
  std::unique_ptr<rtl::TFileStream> stream;
  bool committed = false;
};

OutputFile::OutputFile(const std::string& finalPath) : impl_(std::make_unique<Impl>()) {
  impl_->finalPath = finalPath;
  // Another round follows only when the candidate's name is taken. Adding attempt makes the names
  // consecutive, so the 100 candidates all differ.
  for (unsigned attempt = 0; attempt < 100 && !impl_->stream; ++attempt) {
    char suffix[32];
    const unsigned long salt = (::GetTickCount() ^ (::GetCurrentProcessId() << 8)) + attempt;
    // Only the low 24 bits are shown: a salt of 0x12ABCDEF gives ".tmp-ABCDEF", 11 characters.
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
  // Closed before the deletion, since Windows does not delete a file that is held open without
  // delete sharing.
  impl_->stream.reset();
  ::DeleteFileA(impl_->tempPath.c_str());
}

rtl::TStream& OutputFile::Stream() { return *impl_->stream; }
const std::string& OutputFile::TempPath() const { return impl_->tempPath; }

void OutputFile::Commit() {
  // The stream has to be closed before the rename, and Stream() must not be called after this
  // point. If the rename fails, committed stays false and the destructor removes the temporary
  // file.
  impl_->stream.reset();
  if (!::MoveFileExA(impl_->tempPath.c_str(), impl_->finalPath.c_str(), MOVEFILE_REPLACE_EXISTING))
    throw rtl::Exception("cannot rename " + impl_->tempPath + " to " + impl_->finalPath + ": " +
                         SystemReason());
  impl_->committed = true;
}

namespace {

// Why a step below the destination was refused, in the packer's words.
std::string Refusal(const uUtils::THeldResult& file, const std::string& path, size_t pathLength) {
  // existed separates two meanings of the same fault: here the obstacle stands at the entry's own
  // name, while in the second switch Link and NotAFolder concern the way to it.
  if (file.existed) {
    std::string what;
    switch (file.fault) {
      case uUtils::HeldFault::Link:
        what = "a link, not followed";
        break;
      case uUtils::HeldFault::NotAFolder:
        what = "a folder, or a link to one";
        break;
      case uUtils::HeldFault::NotReplaceable:
        what = "a hard link, or a read-only, hidden or system file, not written through";
        break;
      default:  // Wine's view of a dangling link, a FIFO or a device: it opens none of them
        what = "a dangling link, a FIFO, a device or another special file, not opened: " +
               SystemReason();
        break;
    }
    return path + " exists and is not a plain file with one name (" + what +
           "): kept, the entry not written";
  }
  switch (file.fault) {
    case uUtils::HeldFault::Link:
      return path +
             ": a link, or a folder that leads outside the destination, on the way: not "
             "followed";
    case uUtils::HeldFault::NotOnePart:
      return "not a plain name below the folder: " + path;
    case uUtils::HeldFault::Missing:
      return path +
             ": a folder on the way is missing (a folder before a '/' is entered, never "
             "made)";
    case uUtils::HeldFault::NotAFolder:
      return path + " is in the way: a file where a folder belongs, or a folder where a file does";
    case uUtils::HeldFault::NotReplaceable:  // the name came back after the old file went
      return path + " was made again by another program while it was replaced: kept";
    case uUtils::HeldFault::NoFileName:
      return path + ": " + DescribePathFault(uUtils::EntryPathFault::NamesAFolder, pathLength);
    case uUtils::HeldFault::TooLong:
      return path + ": " + DescribePathFault(uUtils::EntryPathFault::TooLong, pathLength);
    default:
      return "cannot create " + path + ": " + SystemReason();
  }
}

}  // namespace

// The installer's rules: the destination held, each folder beneath it entered or made
// relative to the one above and checked on its handle, the file created exclusively.
struct EntryWriter::Impl {
  std::string root;  // with its trailing backslash
  // Added to an entry name's length when a refusal is worded; 0 when the full path could not be
  // found.
  size_t rootLength = 0;
  uUtils::THeldTree tree;
};

EntryWriter::EntryWriter(const std::string& root) : impl_(std::make_unique<Impl>()) {
  impl_->root = uUtils::IncludeBackslash(root);
  uUtils::THeldFolder folder = uUtils::THeldFolder::Open(root);
  if (!folder) throw rtl::Exception("cannot open the folder " + root + ": " + SystemReason());
  // The full path is measured, not the text given: a root "out" inside "C:\work" counts as
  // "C:\work\out\", 12 characters.
  const std::string full = uUtils::FullPathOf(impl_->root);
  impl_->rootLength = full.empty() ? 0 : uUtils::IncludeBackslash(full).size();
  impl_->tree = uUtils::THeldTree(std::move(folder), impl_->rootLength);
}

EntryWriter::~EntryWriter() = default;

std::unique_ptr<rtl::TStream> EntryWriter::Create(const std::string& ansiName) {
  const std::string shown = impl_->root + ansiName;
  uUtils::THeldResult file = impl_->tree.NewFile(ansiName);
  // Refusal may read the thread's last error, so it is called directly after NewFile, with no
  // other system call between them.
  if (!file.handle) throw rtl::Exception(Refusal(file, shown, impl_->rootLength + ansiName.size()));
  return std::make_unique<rtl::TFileStream>(shown, file.handle.Release());
}

void EnsureFolder(const std::string& path) {
  if (!rtl::ForceDirectories(path)) throw rtl::Exception("cannot create the folder " + path);
}

// _isatty promises only a nonzero value for a terminal, not 1, hence the comparison with 0.
bool StderrIsTerminal() { return ::_isatty(_fileno(stderr)) != 0; }

}  // namespace mkdat
