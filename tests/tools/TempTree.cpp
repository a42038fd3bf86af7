/*
 * Gives tests a temporary folder that is removed with its TempTree object, and helpers to fill it,
 * read files back and make repeatable bytes.
 */
#include "tests/tools/TempTree.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace mkdat_test {

TempTree::TempTree() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mkdat-test-XXXXXX").string();
  // mkdtemp writes the name it chose over the X's in pattern, so root_ can be set only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

TempTree::~TempTree() {
  // Errors are collected here and not read, since an exception leaving a destructor would end the
  // program.
  std::error_code ignored;
  // Folders a test made unreadable must be opened up again before they can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // permissions follows links, so without this test it would change a link's target, perhaps
    // outside the tree.
    if (!it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(root_, ignored);
}

std::string TempTree::Write(const std::string& relative, const std::string& bytes) const {
  const std::filesystem::path p = root_ / relative;
  std::filesystem::create_directories(p.parent_path());
  // The unnamed stream closes at the end of this statement, so the bytes are written out before
  // the caller gets the path.
  std::ofstream(p, std::ios::binary) << bytes;
  return p.string();
}

std::string TempTree::MakeFolder(const std::string& relative) const {
  const std::filesystem::path p = root_ / relative;
  std::filesystem::create_directories(p);
  return p.string();
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty string, like an empty file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string PseudoRandomBytes(uint32_t seed, size_t size) {
  std::string bytes(size, '\0');
  // Adding 1 keeps seed 0 from giving state 0, which the shifts below would never leave.
  uint32_t state = 0x9E3779B9u * (seed + 1);  // xorshift32, never started at 0
  for (char& b : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    b = static_cast<char>(state >> 24);
  }
  return bytes;
}

}  // namespace mkdat_test
