#include "util/HeldTree_win.h"

#include "util/EntryPath.h"

namespace uUtils {

THeldTree::THeldTree(THeldFolder root, size_t rootLength)
    : root_(std::move(root)), rootLength_(rootLength) {}

THeldResult THeldTree::NewFile(const std::string& name) {
  THeldResult result;
  if (!root_ || rootLength_ == 0) {
    result.fault = HeldFault::System;
    return result;
  }
  const EntryPath path = SplitEntryPath(name, rootLength_);
  if (path.fault != EntryPathFault::None) {
    result.fault =
        path.fault == EntryPathFault::TooLong ? HeldFault::TooLong : HeldFault::NoFileName;
    return result;
  }
  // The folders this entry shares with the last one stay held; the others are let go.
  size_t kept = 0;
  while (kept < chain_.size() && kept < path.folders.size() &&
         chain_[kept].first == path.folders[kept].name)
    ++kept;
  chain_.erase(chain_.begin() + static_cast<std::ptrdiff_t>(kept), chain_.end());
  for (size_t i = kept; i < path.folders.size(); ++i) {
    const THeldFolder& above = chain_.empty() ? root_ : chain_.back().second;
    THeldFolder next = above.Enter(path.folders[i].name, path.folders[i].make);
    if (!next) {
      result.fault = next.Fault();
      return result;
    }
    chain_.emplace_back(path.folders[i].name, std::move(next));
  }
  return (chain_.empty() ? root_ : chain_.back().second).NewFile(path.file);
}

}  // namespace uUtils
