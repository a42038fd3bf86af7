// The packer's few system services, one implementation per platform (Platform_posix.cpp,
// Platform_win.cpp). "Native" paths and texts are what the system hands us: UTF-8 bytes on
// Linux, ANSI (code page 1251) on Windows; archive names are always code page 1251.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Streams.h"

namespace mkdat {

// Native text <-> code page 1251. NativeToAnsi fails for a character that code page 1251
// cannot represent (and for malformed UTF-8).
bool NativeToAnsi(const std::string& native, std::string& ansi);
std::string AnsiToNative(const std::string& ansi);

extern const char kNativeSeparator;
std::string JoinPath(const std::string& folder, const std::string& name);
// The folder that holds path ("." for a bare name).
std::string FolderOf(const std::string& path);
// The last part of path, after its last separator (on Windows also after a drive's colon).
std::string FileNameOf(const std::string& path);

enum class NodeKind { File, Folder, Symlink, Special, Missing };

struct NodeInfo {
  NodeKind kind = NodeKind::Missing;
  int64_t size = 0;
  // Identifies a folder, so that a link leading back into its own ancestors is caught.
  uint64_t device = 0;
  uint64_t inode = 0;
};

// What is at path; a symbolic link is reported as such unless followLinks.
NodeInfo Inspect(const std::string& path, bool followLinks);

// The names in a folder, without "." and "..". Throws rtl::Exception naming the folder.
std::vector<std::string> ListFolder(const std::string& path);

// The absolute path with every link resolved; "" when it cannot be resolved.
std::string CanonicalPath(const std::string& path);
// True when canonical path lies strictly inside the canonical folder root.
bool IsInsideFolder(const std::string& canonicalRoot, const std::string& canonicalPath);

// "" when the file can be opened for reading, else the system's reason.
std::string ReadProblem(const std::string& path);
// The file opened for reading, positioned at 0, read in large pieces.
std::unique_ptr<rtl::TStream> OpenInput(const std::string& path);

// The file a scan found at path (scanned: what Inspect said of it then), opened for reading
// without following a link at path and without waiting on it (a FIFO or a device is not
// waited for), and only when it is still that file: a plain file of the same device and inode
// (on Windows, volume serial and file index). Whatever took its place or its path since the
// scan (another file, a link, a folder, a special file) is an rtl::Exception naming shownAs,
// and nothing of it is read.
std::unique_ptr<rtl::TStream> OpenScannedFile(const std::string& path, const NodeInfo& scanned,
                                              const std::string& shownAs);

// A new file written beside its final path under a temporary name, and renamed into place
// by Commit(); destroyed without Commit() it is removed, so that a failed run leaves no file.
class OutputFile {
 public:
  explicit OutputFile(const std::string& finalPath);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  rtl::TStream& Stream();
  const std::string& TempPath() const;
  void Commit();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Writes entries beneath the folder root, by the installer's way from an entry's name to a
// path (util/EntryPath.h: the same splitting, the same folders made, the same limits, counted
// from root's full path) and its rules for what is in the way: nothing beneath root is
// followed when it is a symbolic link, and an existing name is replaced only when it is a
// plain file with one name that may be written; anything else (a read-only file, a link, a
// hard link, a FIFO, a device, a folder)
// refuses the entry and is neither written through nor opened. On Windows it is the
// installer's own walk (util/HeldTree_win.h).
class EntryWriter {
 public:
  // Throws rtl::Exception when root cannot be opened.
  explicit EntryWriter(const std::string& root);
  ~EntryWriter();
  EntryWriter(const EntryWriter&) = delete;
  EntryWriter& operator=(const EntryWriter&) = delete;

  // The entry's file (a name that passed IsSafeEntryName, in code page 1251) created anew.
  // Throws rtl::Exception naming the path and why it was refused.
  std::unique_ptr<rtl::TStream> Create(const std::string& ansiName);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
// Creates the folder (and its parents) when missing. Throws rtl::Exception.
void EnsureFolder(const std::string& path);

bool StderrIsTerminal();

}  // namespace mkdat
