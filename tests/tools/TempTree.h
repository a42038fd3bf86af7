// A fresh folder per test, removed with everything in it afterwards, and small helpers to
// lay out source trees in it.
#pragma once

#include <cstddef>
#include <cstdint>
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

// size pseudo-random bytes, the same for the same seed, different for different seeds and from
// block to block: contents whose digests tell every block apart.
std::string PseudoRandomBytes(uint32_t seed, size_t size);

}  // namespace mkdat_test
