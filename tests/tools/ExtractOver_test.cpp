// mkdat extract into a folder where an entry's path already holds something: one table, run
// natively on Linux and under Wine by the Windows program, with the same answers. Only a plain
// file with one name is replaced by a new file; a hard link, a symbolic link (to a file, to a
// folder, or dangling), a FIFO, a device and a folder refuse the entry with a message, are
// never written through or waited on, and stay as they were; the entries after it are written.
// Under Wine what Windows cannot make (symbolic links, FIFOs, devices) is made from the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/writer/DatWriter.h"
#include "tools/mkdat/Extractor.h"

#ifdef _WIN32
#include <windows.h>

#include "rtl/WinHandle.h"
#include "tests/hostile/HostSide.h"
#else
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

enum class Node {
  None,
  PlainFile,
  ReadOnly,
  HardLink,
  FileLink,
  DanglingLink,
  FolderLink,
  Fifo,
  Device,
  Folder
};

struct ExistingCase {
  const char* label;
  Node node;
  bool replaced;     // else refused, with a message naming the path and what is there
  const char* says;  // the message holds it, on both systems
};

void PrintTo(const ExistingCase& c, std::ostream* os) { *os << c.label; }

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Removes the case's folder: under Wine from the host, which never follows the links in it
// (and removes a dangling one, which Windows programs do not see).
void RemoveTree(const std::string& root) {
#ifdef _WIN32
  hostile::RunHostCommand("/bin/rm -rf " + hostile::HostPath(root), [&root] {
    return GetFileAttributesA(root.c_str()) == INVALID_FILE_ATTRIBUTES;
  });
#else
  std::error_code ignored;
  fs::remove_all(root, ignored);
#endif
}

#ifdef _WIN32
// Whether a name is listed in its folder (a dangling link has no attributes of its own).
bool Listed(const std::string& path) {
  WIN32_FIND_DATAA found;
  return static_cast<bool>(rtl::TFindHandle(FindFirstFileA(path.c_str(), &found)));
}

bool OnHost(const std::string& command, const std::string& made) {
  return hostile::RunHostCommand(command, [&made] { return Listed(made); });
}
#endif

// What the case plants at `at`: victim is a file outside the destination, outside its folder.
bool Plant(Node node, const std::string& at, const std::string& victim,
           const std::string& outside) {
  const std::string dangling = outside + "-gone.txt";  // never made
  switch (node) {
    case Node::None:
      return true;
    case Node::PlainFile:
      Write(at, "old");
      return true;
    case Node::Folder:
      return fs::create_directory(at);
    case Node::ReadOnly:  // no write permission on Linux, the attribute under Wine
      Write(at, "old");
      fs::permissions(at, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      return true;
#ifdef _WIN32
    case Node::HardLink:
      return CreateHardLinkA(at.c_str(), victim.c_str(), nullptr) != 0;
    case Node::FileLink:
      return OnHost("/bin/ln -s " + hostile::HostPath(victim) + " " + hostile::HostPath(at), at);
    case Node::FolderLink:
      return OnHost("/bin/ln -s " + hostile::HostPath(outside) + " " + hostile::HostPath(at), at);
    case Node::DanglingLink: {
      // Wine lists no dangling link: made to a file, which is then removed.
      Write(dangling, "");
      const bool made =
          OnHost("/bin/ln -s " + hostile::HostPath(dangling) + " " + hostile::HostPath(at), at);
      return made && DeleteFileA(dangling.c_str()) && !Listed(at);
    }
    case Node::Fifo:
      return OnHost("/usr/bin/mkfifo " + hostile::HostPath(at), at);
    case Node::Device:  // the null device's numbers, as root only
      return OnHost("/usr/bin/mknod " + hostile::HostPath(at) + " c 1 3", at);
#else
    case Node::HardLink:
      return ::link(victim.c_str(), at.c_str()) == 0;
    case Node::FileLink:
      return ::symlink(victim.c_str(), at.c_str()) == 0;
    case Node::FolderLink:
      return ::symlink(outside.c_str(), at.c_str()) == 0;
    case Node::DanglingLink:
      return ::symlink(dangling.c_str(), at.c_str()) == 0;
    case Node::Fifo:
      return ::mkfifo(at.c_str(), 0666) == 0;
    case Node::Device:
      return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
#endif
  }
  return false;
}

class ExtractOverTest : public ::testing::TestWithParam<ExistingCase> {
 protected:
  ExtractOverTest() {
    root_ = (fs::temp_directory_path() / (std::string("mkdat-over-") + GetParam().label)).string();
    if (fs::exists(root_)) RemoveTree(root_);
    fs::create_directories(fs::path(dest_()) / "bin");
    fs::create_directories(outside_());
    Write(victim_(), "secret");
  }
  ~ExtractOverTest() override { RemoveTree(root_); }
  std::string dest_() const { return (fs::path(root_) / "dest").string(); }
  std::string outside_() const { return (fs::path(root_) / "outside").string(); }
  std::string victim_() const { return (fs::path(outside_()) / "victim.txt").string(); }
  std::string game_() const { return (fs::path(dest_()) / "bin" / "game.exe").string(); }

  std::string root_;
};

TEST_P(ExtractOverTest, ReplacesOnlyAPlainFileAndNeverWritesThroughAnythingElse) {
  const ExistingCase& c = GetParam();
  if (!Plant(c.node, game_(), victim_(), outside_()))
    GTEST_SKIP() << "this system cannot make the case (a device needs root)";
  const std::string archive = (fs::path(root_) / "a.dat").string();
  Write(archive, dat::BuildArchive({{"first.txt", "1", false},
                                    {"bin\\game.exe", "new", false},
                                    {"after.txt", "after", true}}));
  std::vector<std::string> warnings, errors;
  const mkdat::ExtractResult result = mkdat::ExtractArchive(archive, dest_(), warnings, errors);

  EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
  EXPECT_EQ(Read((fs::path(dest_()) / "first.txt").string()), "1");
  EXPECT_EQ(Read((fs::path(dest_()) / "after.txt").string()), "after");
  if (c.replaced) {
    EXPECT_EQ(result.written, 3u);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    EXPECT_EQ(Read(game_()), "new");
  } else {
    EXPECT_EQ(result.written, 2u);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find(game_()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(" exists and is not a plain file with one name ("), std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("): kept, the entry not written"), std::string::npos) << errors[0];
  }
  // Nothing outside changed: the victim byte for byte, and nothing beside it.
  EXPECT_EQ(Read(victim_()), "secret");
  std::vector<std::string> outside;
  for (const auto& e : fs::directory_iterator(outside_()))
    outside.push_back(e.path().filename().string());
  EXPECT_EQ(outside, std::vector<std::string>{"victim.txt"});
  EXPECT_FALSE(fs::exists(outside_() + "-gone.txt"));
#ifndef _WIN32
  // What was refused is still what it was.
  struct stat st {};
  ASSERT_EQ(::lstat(game_().c_str(), &st), 0);
  if (c.node == Node::Fifo) EXPECT_TRUE(S_ISFIFO(st.st_mode));
  if (c.node == Node::Device) EXPECT_TRUE(S_ISCHR(st.st_mode));
  if (c.node == Node::HardLink) EXPECT_EQ(st.st_nlink, 2u);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Existing, ExtractOverTest,
    ::testing::Values(ExistingCase{"NewName", Node::None, true, ""},
                      ExistingCase{"PlainFile", Node::PlainFile, true, ""},
                      ExistingCase{"ReadOnlyFile", Node::ReadOnly, false, "read-only"},
                      ExistingCase{"HardLinkOfAFileOutside", Node::HardLink, false, "hard link"},
                      ExistingCase{"LinkToAFileOutside", Node::FileLink, false, "link"},
                      ExistingCase{"DanglingLink", Node::DanglingLink, false, "link"},
                      ExistingCase{"LinkToAFolderOutside", Node::FolderLink, false, "link"},
                      ExistingCase{"Fifo", Node::Fifo, false, "FIFO"},
                      ExistingCase{"Device", Node::Device, false, "device"},
                      ExistingCase{"Folder", Node::Folder, false, "folder"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
