/*
 * Prepares and clears the folder a scenario runs in, and reads, writes and lists files for its
 * checks. The Sandbox constructor removes leftovers and creates the folder, AddSetup copies the
 * installer in, and the destructor deletes the tree. ListTree and RemoveTree both recurse through
 * FindFirstFileA searches, one collecting relative names, the other deleting contents before their
 * folder.
 */
#include "tests/e2e/Sandbox.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "rtl/WinHandle.h"

namespace e2e {

#ifndef E2E_SETUP_EXE
#error "E2E_SETUP_EXE: the path of the Setup.exe under test, set by the build"
#endif

// Expects an absolute path: "/tmp/a" becomes "Z:\tmp\a".
std::string WinePath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

Sandbox::Sandbox(const std::string& name) {
  char temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathA(sizeof temp, temp);
  // A result above MAX_PATH is the size the call would need, not the length of a path it wrote.
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
  dir_ = std::string(temp, n) + "e2e-" + name + "\\";
  RemoveTree(dir_);  // left over from a run that was killed
  // RemoveTree reports no failure, but a leftover folder it could not remove makes this call fail,
  // so no scenario starts among old files.
  if (!CreateDirectoryA(dir_.c_str(), nullptr)) throw std::runtime_error("cannot create " + dir_);
}

Sandbox::~Sandbox() { RemoveTree(dir_); }

std::string Sandbox::AddSetup() const {
  const std::string copy = Path("Setup.exe");
  if (!CopyFileA(WinePath(E2E_SETUP_EXE).c_str(), copy.c_str(), FALSE))
    throw std::runtime_error("cannot copy Setup.exe into " + dir_);
  return copy;
}

std::optional<std::string> ReadBytes(const std::string& path) {
  // Separates a missing file or a folder (nullopt) from an empty file (an empty string).
  if (!FileExists(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
  const DWORD attr = GetFileAttributesA(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  const DWORD attr = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a folder.
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// folder must end with a backslash, and prefix must be empty or do so. With "C:\t\" and "sub\" it
// searches "C:\t\sub\*" and records names such as "sub\a.txt".
void ListInto(const std::string& folder, const std::string& prefix, std::set<std::string>& out) {
  WIN32_FIND_DATAA found;
  const rtl::TFindHandle search(FindFirstFileA((folder + prefix + "*").c_str(), &found));
  if (!search) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.insert(prefix + name + (isFolder ? "\\" : ""));
    if (isFolder) ListInto(folder, prefix + name + "\\", out);
  } while (FindNextFileA(search.Get(), &found));
}

}  // namespace

std::set<std::string> ListTree(const std::string& folder) {
  std::set<std::string> out;
  // folder must not be empty, since back() reads its last character.
  ListInto(folder.back() == '\\' ? folder : folder + "\\", "", out);
  return out;
}

void RemoveTree(const std::string& path) {
  // Trailing backslashes are dropped, but "C:\" keeps its own: "C:" alone means the drive's
  // current folder.
  std::string p = path;
  while (p.size() > 3 && p.back() == '\\') p.pop_back();
  const DWORD attr = GetFileAttributesA(p.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return;
  // The read-only attribute would make the deletion fail.
  SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileA(p.c_str());
    return;
  }
  WIN32_FIND_DATAA found;
  const rtl::TFindHandle search(FindFirstFileA((p + "\\*").c_str(), &found));
  if (search) {
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") RemoveTree(p + "\\" + name);
    } while (FindNextFileA(search.Get(), &found));
  }
  RemoveDirectoryA(p.c_str());
}

}  // namespace e2e
