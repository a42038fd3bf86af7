// A fresh folder per test, removed with everything in it afterwards, and small helpers to
// lay out source trees in it.
#pragma once

#include <filesystem>
#include <string>

namespace mkdat_test {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::string Path(const std::string& relative) const { return (root_ / relative).string(); }
  // Writes bytes to root/relative, making the folders between.
  std::string Write(const std::string& relative, const std::string& bytes) const;
  std::string MakeFolder(const std::string& relative) const;

 private:
  std::filesystem::path root_;
};

std::string ReadFile(const std::string& path);

}  // namespace mkdat_test
