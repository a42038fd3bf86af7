#include "installer/InstallFolder.h"

#include "rtl/Errors.h"
#include "rtl/FileRoutines.h"
#include "util/SystemPaths_win.h"
#include "util/uUtils.h"

namespace installer {
namespace {

// CreateDirectoryA makes no folder whose path has 248 characters or more (room is left for a
// file name of 8.3 characters). Folders made relative to a handle have no such limit; keeping
// it leaves no folder that the ANSI calls, and the programs that use them, cannot remove.
constexpr size_t kFolderPathLimit = MAX_PATH - 12;

}  // namespace

TNewFile::TNewFile(const std::string& path, rtl::TWinHandle handle)
    : rtl::TFileStream(path, handle.Get()), handle_(handle.Release()) {}

bool TNewFile::Discard() { return uUtils::DeleteThroughHandle(handle_); }

InstallFolder::InstallFolder(std::string folder)
    : folder_(std::move(folder)),
      root_(folder_.empty() ? "\\" : uUtils::IncludeBackslash(folder_)) {}

bool InstallFolder::OpenOrMake() {
  const std::string full = uUtils::FullPathOf(root_);
  fullLength_ = full.empty() ? 0 : uUtils::IncludeBackslash(full).size();
  if (!rtl::DirectoryExists(folder_)) {
    const std::string& path = folder_;
    const size_t last = !path.empty() && path.back() == '\\' ? path.size() - 1 : path.size();
    // The parents as creating a folder with its parents makes them; the folder's own level
    // beneath its parent's handle, so that it is held from the moment it exists.
    const rtl::FolderOps ops{rtl::DirectoryExists, [&](const std::string& level) {
                               if (level.size() != last) return rtl::CreateDir(level);
                               // Also one the ANSI calls cannot resolve at all.
                               const std::string full = uUtils::FullPathOf(level);
                               if (full.empty() || full.size() >= kFolderPathLimit) return false;
                               const std::string parent = rtl::ExtractFilePath(level);
                               held_ = uUtils::THeldFolder::Open(parent.empty() ? "." : parent)
                                           .Enter(level.substr(parent.size()), true);
                               return static_cast<bool>(held_);
                             }};
    if (!rtl::ForceDirectories(path, ops)) return false;
  }
  // There already, or a level that counts as made at once (a drive, C:\): opened by its path.
  // A folder that cannot be opened holds nothing: every file of the run is refused.
  if (!held_) held_ = uUtils::THeldFolder::Open(folder_);
  return true;
}

const uUtils::THeldFolder& InstallFolder::FolderOf(const std::string& name,
                                                   const std::string& target) {
  const size_t folderEnd = name.find_last_of("\\/");
  if (folderEnd == std::string::npos) return held_;
  // Consecutive entries mostly share their folder.
  if (last_ && folderEnd == lastKey_.size() && name.compare(0, folderEnd, lastKey_) == 0)
    return *last_;
  const uUtils::THeldFolder* folder = &held_;
  std::string key;
  for (size_t start = 0; start <= folderEnd;) {
    const size_t at = name.find_first_of("\\/", start);
    // A doubled separator adds no level.
    if (at > start) {
      const std::string part = name.substr(start, at - start);
      key += key.empty() ? part : "\\" + part;
      auto found = below_.find(key);
      if (found == below_.end()) {
        const bool make = name[at] == '\\' && fullLength_ + at < kFolderPathLimit;
        uUtils::THeldFolder next = folder->Enter(part, make);
        if (!next) rtl::ThrowCreateError(target);
        found = below_.emplace(key, std::move(next)).first;
      }
      folder = &found->second;
    }
    start = at + 1;
  }
  lastKey_.assign(name, 0, folderEnd);
  last_ = folder;
  return *folder;
}

std::unique_ptr<TNewFile> InstallFolder::Create(const std::string& name) {
  const std::string target = root_ + name;
  const size_t leafStart = name.find_last_of("\\/") + 1;  // 0 without a separator
  if (!held_ || fullLength_ == 0 || fullLength_ + name.size() >= MAX_PATH ||
      leafStart == name.size())
    rtl::ThrowCreateError(target);
  uUtils::THeldResult file = FolderOf(name, target).NewFile(name.substr(leafStart));
  if (!file.handle) rtl::ThrowCreateError(target);
  return std::make_unique<TNewFile>(target, std::move(file.handle));
}

}  // namespace installer
