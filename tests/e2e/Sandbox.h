// The files around one end-to-end run: a fresh folder on the Wine prefix's drive holding a
// copy of Setup.exe and the data file, and the file helpers the scenarios check with.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace e2e {

// A folder of its own under the system's temporary folder, emptied when made and removed
// when the sandbox goes; paths end with a backslash.
class Sandbox {
 public:
  explicit Sandbox(const std::string& name);
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& relative) const { return dir_ + relative; }
  // Copies the installer under test into the folder and returns the copy's path.
  std::string AddSetup() const;

 private:
  std::string dir_;
};

// A Linux path of the build (as CMake knows it) as Wine sees it: on drive Z:.
std::string WinePath(const std::string& unixPath);

std::optional<std::string> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Every file and folder below folder, as paths relative to it; folders end with a backslash.
std::set<std::string> ListTree(const std::string& folder);
// Removes a file or a folder with everything below it; nothing happens when it does not exist.
void RemoveTree(const std::string& path);

}  // namespace e2e
