#include "installer/InstallFolder.h"

#include "rtl/Errors.h"
#include "rtl/FileRoutines.h"
#include "util/EntryPath.h"
#include "util/SystemPaths_win.h"
#include "util/uUtils.h"

namespace installer {

TNewFile::TNewFile(const std::string& path, rtl::TWinHandle handle)
    : rtl::TFileStream(path, handle.Get()), handle_(handle.Release()) {}

bool TNewFile::Discard() { return uUtils::DeleteThroughHandle(handle_); }

InstallFolder::InstallFolder(std::string folder)
    : folder_(std::move(folder)),
      root_(folder_.empty() ? "\\" : uUtils::IncludeBackslash(folder_)) {}

bool InstallFolder::OpenOrMake() {
  const std::string full = uUtils::FullPathOf(root_);
  const size_t fullLength = full.empty() ? 0 : uUtils::IncludeBackslash(full).size();
  uUtils::THeldFolder held;
  if (!rtl::DirectoryExists(folder_)) {
    const std::string& path = folder_;
    const size_t last = !path.empty() && path.back() == '\\' ? path.size() - 1 : path.size();
    // The parents as creating a folder with its parents makes them; the folder's own level
    // beneath its parent's handle, so that it is held from the moment it exists.
    const rtl::FolderOps ops{rtl::DirectoryExists, [&](const std::string& level) {
                               if (level.size() != last) return rtl::CreateDir(level);
                               // Also one the ANSI calls cannot resolve at all.
                               const std::string full = uUtils::FullPathOf(level);
                               if (full.empty() || full.size() >= uUtils::kFolderPathLimit)
                                 return false;
                               const std::string parent = rtl::ExtractFilePath(level);
                               held = uUtils::THeldFolder::Open(parent.empty() ? "." : parent)
                                          .Enter(level.substr(parent.size()), true);
                               return static_cast<bool>(held);
                             }};
    if (!rtl::ForceDirectories(path, ops)) return false;
  }
  // There already, or a level that counts as made at once (a drive, C:\): opened by its path.
  // A folder that cannot be opened holds nothing: every file of the run is refused.
  if (!held) held = uUtils::THeldFolder::Open(folder_);
  tree_ = uUtils::THeldTree(std::move(held), fullLength);
  return true;
}

std::unique_ptr<TNewFile> InstallFolder::Create(const std::string& name) {
  const std::string target = root_ + name;
  uUtils::THeldResult file = tree_.NewFile(name);
  if (!file.handle) rtl::ThrowCreateError(target);
  return std::make_unique<TNewFile>(target, std::move(file.handle));
}

}  // namespace installer
