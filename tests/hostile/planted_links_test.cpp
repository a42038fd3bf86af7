// Links planted in an existing install folder from the Linux side, as a previous install or
// another local user could leave them: Setup.exe must stop at the entry with "Cannot create
// file <target>." and change nothing outside the install folder, the link's target included.
// A plain file in the same place is the control: it is replaced.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "archive/DatWriter.h"
#include "rtl/WinHandle.h"
#include "tests/harness/uidriver/Actions.h"
#include "tests/hostile/HostSide.h"
#include "tests/hostile/HostileTest.h"

namespace hostile {
namespace {

using namespace uidriver;

enum class Plant {
  PlainFile,              // the control: replaced
  FolderLink,             // target\bin -> outside
  FolderLinkBeforeSlash,  // the same, reached by the entry bin/game.exe
  DeepFolderLink,         // target\bin\lib -> outside, entry bin\lib\x.dll
  FileLink,               // target\bin\game.exe -> outside\victim.txt
  DanglingFileLink,       // target\bin\game.exe -> outside\new.txt, which does not exist
  LinkToAFolder,          // target\bin\game.exe -> outside
  HardLink,               // target\bin\game.exe, a second name of outside\victim.txt
};

struct PlantedLink {
  const char* label;
  Plant plant;
  std::string entry;  // the entry that meets the link
};

void PrintTo(const PlantedLink& c, std::ostream* os) { *os << c.label; }

// Whether a name is listed in its folder (a dangling link has no attributes of its own).
bool Listed(const std::string& path) {
  WIN32_FIND_DATAA found;
  return static_cast<bool>(rtl::TFindHandle(FindFirstFileA(path.c_str(), &found)));
}

class PlantedLinkTest : public HostileTest, public ::testing::WithParamInterface<PlantedLink> {
 protected:
  ~PlantedLinkTest() override {
    // Removed from the host, so that clearing the sandbox never walks through a link; a
    // dangling one gets its target back first, since only then is it listed.
    if (!danglingTarget_.empty()) e2e::WriteBytes(danglingTarget_, "");
    for (const std::string& link : links_)
      RunHostCommand("/bin/rm -f " + HostPath(link), [&link] { return !Listed(link); });
  }

  // ln [-s] from the host: to (a Windows path) gets the name link.
  bool Link(const std::string& to, const std::string& link, bool symbolic) {
    links_.push_back(link);
    const std::string command =
        std::string("/bin/ln ") + (symbolic ? "-s " : "") + HostPath(to) + " " + HostPath(link);
    return RunHostCommand(command, [&link] { return Listed(link); });
  }

  bool PlantLink(Plant plant) {
    const std::string bin = root_ + "bin";
    const std::string game = bin + "\\game.exe";
    switch (plant) {
      case Plant::PlainFile:
        if (!CreateDirectoryA(bin.c_str(), nullptr)) return false;
        e2e::WriteBytes(game, "old");
        return true;
      case Plant::FolderLink:
      case Plant::FolderLinkBeforeSlash:
        return Link(outside_, bin, true);
      case Plant::DeepFolderLink:
        return CreateDirectoryA(bin.c_str(), nullptr) && Link(outside_, bin + "\\lib", true);
      case Plant::FileLink:
        return CreateDirectoryA(bin.c_str(), nullptr) && Link(victim_, game, true);
      case Plant::DanglingFileLink:
        // Made to an existing file, whose removal then leaves it dangling: Wine lists no
        // dangling link, so the link is seen made only while it leads somewhere.
        danglingTarget_ = outside_ + "\\new.txt";
        e2e::WriteBytes(danglingTarget_, "");
        return CreateDirectoryA(bin.c_str(), nullptr) && Link(danglingTarget_, game, true) &&
               DeleteFileA(danglingTarget_.c_str()) && !Listed(game);
      case Plant::LinkToAFolder:
        return CreateDirectoryA(bin.c_str(), nullptr) && Link(outside_, game, true);
      case Plant::HardLink:
        return CreateDirectoryA(bin.c_str(), nullptr) && Link(victim_, game, false);
    }
    return false;
  }

  std::string root_ = InstallFolder() + "\\";
  std::string outside_ = box_.Path("outside");
  std::string victim_ = outside_ + "\\victim.txt";
  std::vector<std::string> links_;
  std::string danglingTarget_;
};

TEST_P(PlantedLinkTest, StopsAtTheEntryAndLeavesTheOutsideAlone) {
  const PlantedLink& c = GetParam();
  const std::string payload = "MZ planted";
  WriteArchive(dat::BuildArchive({{"options.setup.txt", OptionsText("Links", "{cur}target"), false},
                                  {"first.txt", "first", false},
                                  {c.entry, payload, true},
                                  {"after.txt", "after", false}}));
  ASSERT_TRUE(CreateDirectoryA(InstallFolder().c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(outside_.c_str(), nullptr));
  e2e::WriteBytes(victim_, "secret");
  ASSERT_TRUE(PlantLink(c.plant)) << "the link could not be planted from the host";

  auto run = StartAndPrepare("");
  ASSERT_TRUE(run);
  Click(run->window.butInstall);
  const std::string target = root_ + c.entry;
  if (c.plant == Plant::PlainFile) {
    EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
    EXPECT_EQ(e2e::ReadBytes(target), payload);
    EXPECT_EQ(e2e::ReadBytes(root_ + "after.txt"), "after");
  } else {
    ASSERT_NO_FATAL_FAILURE(
        AnswerDialogs(run->process, {{kTitle, "Cannot create file " + target + ".", true}}));
    ExpectStoppedWithControlsDisabled(run->window);
    EXPECT_EQ(run->progress->Positions(), (std::vector<LONG>{0, 1, 2}));
    PostClose(run->window.window);
    EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
    EXPECT_FALSE(e2e::FileExists(root_ + "after.txt"));
  }
  EXPECT_EQ(e2e::ReadBytes(root_ + "first.txt"), "first");
  // The link's target, byte for byte, and nothing added beside it.
  EXPECT_EQ(e2e::ReadBytes(victim_), "secret");
  EXPECT_EQ(ListTree(outside_ + "\\"), std::set<std::string>{"victim.txt"});
  ExpectNothingChangedOutside({root_});
}

INSTANTIATE_TEST_SUITE_P(
    Links, PlantedLinkTest,
    ::testing::Values(PlantedLink{"PlainFileIsReplaced", Plant::PlainFile, "bin\\game.exe"},
                      PlantedLink{"FolderSymlink", Plant::FolderLink, "bin\\game.exe"},
                      PlantedLink{"FolderSymlinkBeforeASlash", Plant::FolderLinkBeforeSlash,
                                  "bin/game.exe"},
                      PlantedLink{"FolderSymlinkDeeper", Plant::DeepFolderLink, "bin\\lib\\x.dll"},
                      PlantedLink{"FileSymlink", Plant::FileLink, "bin\\game.exe"},
                      PlantedLink{"DanglingFileSymlink", Plant::DanglingFileLink, "bin\\game.exe"},
                      PlantedLink{"FileSymlinkToAFolder", Plant::LinkToAFolder, "bin\\game.exe"},
                      PlantedLink{"HardLink", Plant::HardLink, "bin\\game.exe"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hostile
