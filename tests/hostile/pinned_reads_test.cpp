// The pinned Setup.exe reads its own archive and nothing else, and says which file stays when a
// rejected one cannot be removed: options planted beside an archive that has none, a pin naming
// a file in another folder, the first entry changed after start-up, and a file the system
// refuses to remove.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "tests/harness/uidriver/Actions.h"
#include "tests/harness/uidriver/WindowQuery.h"
#include "tests/hostile/HostSide.h"
#include "tests/hostile/HostileTest.h"
#include "tests/hostile/PinnedDistribution.h"

namespace hostile {
namespace {

using namespace uidriver;

RTL_CP1251_TEXT(kPlantedName, "Чужая");
// The pin's file name is refused as a whole, so the message names no file.
RTL_CP1251_TEXT(kUnnamedDataChanged, "Файл с данными  повреждён или подменён");
RTL_CP1251_TEXT(kOptionsChanged, "Файл options.setup.txt в архиве повреждён или подменён.");
RTL_CP1251_TEXT(kFirstChanged, "Файл first.txt в архиве повреждён или подменён.");
RTL_CP1251_TEXT(kStaysBefore, " Не удалось удалить файл ");
RTL_CP1251_TEXT(kStaysAfter, ", он остался на диске неполным: удалите его.");

class PinnedReadsTest : public HostileTest {
 protected:
  const std::string middle_ = MiddlePayload();
};

// A pinned archive without an options entry, and options planted beside it that would put
// the payload elsewhere under another name: the start-up says the options are missing, as
// the generic Setup.exe does with none, and shows the archive's name and the program's folder.
TEST_F(PinnedReadsTest, OptionsPlantedBesideAnArchiveWithoutThemAreNotRead) {
  const Distribution d = PackDistribution("", middle_, false);
  WriteArchive(d.archive);
  e2e::WriteBytes(box_.Path("options.setup.txt"),
                  std::string("name=") + kPlantedName + "\r\ndir_install={cur}evil\r\n");
  PinSetup(PinOf(d));
  auto run = StartAndPrepare("", {{kTitle, kOptionsNotFound, false}});
  ASSERT_TRUE(run);
  EXPECT_EQ(TextOf(run->window.window), "game");
  EXPECT_EQ(TextOf(run->window.edDir), box_.Dir());
  PostClose(run->window.window);
  EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
  EXPECT_FALSE(e2e::FolderExists(box_.Path("evil")));
  ExpectNothingChangedOutside({});
}

// A pin whose file name leads into a folder beside Setup.exe is not a pin: refused before the
// file it names is opened, though that file is the pinned archive.
TEST_F(PinnedReadsTest, APinNamingAFileInAnotherFolderIsRefused) {
  const Distribution d = PackDistribution("Pinned", middle_);
  ASSERT_TRUE(CreateDirectoryA(box_.Path("sub").c_str(), nullptr));
  e2e::WriteBytes(box_.Path("sub\\game.dat"), d.archive);
  PinSetup(PinOf(d, "sub/game.dat"));
  Process setup = StartSetup();
  ASSERT_NO_FATAL_FAILURE(AnswerDialogs(setup, {{kTitle, kUnnamedDataChanged, false}}));
  EXPECT_EQ(setup.WaitExit(), std::optional<DWORD>(1));
  EXPECT_FALSE(e2e::FolderExists(box_.Path("sub\\target")));
  ExpectNothingChangedOutside({});
}

// The first entry, the options, changed once the window is up: its own message, the file it
// was being written to removed, nothing installed.
TEST_F(PinnedReadsTest, TheFirstEntryChangedAfterStartUpIsNamed) {
  const Distribution d = PackDistribution("Pinned", middle_);
  WriteArchive(d.archive);
  PinSetup(PinOf(d));
  auto run = StartAndPrepare("");
  ASSERT_TRUE(run);
  EXPECT_EQ(TextOf(run->window.window), "Pinned");
  WriteArchive(Flipped(d.archive, d.records[0].offset + 2));
  Click(run->window.butInstall);
  ASSERT_NO_FATAL_FAILURE(AnswerDialogs(run->process, {{kTitle, kOptionsChanged, true}}));
  ExpectStoppedWithControlsDisabled(run->window);
  PostClose(run->window.window);
  EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
  EXPECT_EQ(ListTree(InstallFolder() + "\\"), std::set<std::string>{});
  ExpectNothingChangedOutside({InstallFolder() + "\\", ArchivePath()});
}

// A file the system will not remove. On the host, the install folder gets a default access
// list that makes every file created in it read-only for its owner; Wine then refuses to mark
// such a file for deletion (STATUS_CANNOT_DELETE), as Windows refuses for a file it cannot
// delete. The run's message says which file stays.
class UndeletableFileTest : public PinnedReadsTest {
 protected:
  ~UndeletableFileTest() override {
    // Writable again, so that the sandbox can be removed with the system's calls.
    if (!host_.empty())
      RunHostCommand("/bin/chmod -R u+w " + host_, [this] {
        for (const char* name : {"\\options.setup.txt", "\\first.txt"}) {
          const DWORD a = GetFileAttributesA((InstallFolder() + name).c_str());
          if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) != 0) return false;
        }
        return true;
      });
  }
  // The folder made, with the access list; false when the host cannot set one.
  bool MakeReadOnlyCreatingFolder() {
    if (!CreateDirectoryA(InstallFolder().c_str(), nullptr)) return false;
    host_ = HostPath(InstallFolder());
    const std::string script = box_.Path("acl.py");
    const std::string marker = box_.Path("acl.set");
    e2e::WriteBytes(script,
                    "import os, struct, sys\n"
                    "entries = ((1, 5), (4, 5), (0x20, 5))  # owner, group, others: r-x\n"
                    "acl = struct.pack('<I', 2) + b''.join(struct.pack('<HHI', t, p, 0xFFFFFFFF)"
                    " for t, p in entries)\n"
                    "os.setxattr(sys.argv[1], 'system.posix_acl_default', acl)\n"
                    "open(sys.argv[2], 'w').close()\n");
    return !host_.empty() && RunHostCommand("/usr/bin/python3 " + HostPath(script) + " " + host_ +
                                                " " + HostPath(marker),
                                            [&] { return e2e::FileExists(marker); });
  }
  std::string host_;
};

TEST_F(UndeletableFileTest, TheMessageNamesTheRejectedFileThatStays) {
  const Distribution d = PackDistribution("Pinned", middle_);
  WriteArchive(Flipped(d.archive, d.records[1].offset));
  PinSetup(PinOf(d));
  if (!MakeReadOnlyCreatingFolder())
    GTEST_SKIP() << "the host cannot give the folder a default access list";
  auto run = StartAndPrepare("");
  ASSERT_TRUE(run);
  Click(run->window.butInstall);
  const std::string root = InstallFolder() + "\\";
  ASSERT_NO_FATAL_FAILURE(AnswerDialogs(
      run->process,
      {{kTitle, std::string(kFirstChanged) + kStaysBefore + root + "first.txt" + kStaysAfter,
        true}}));
  ExpectStoppedWithControlsDisabled(run->window);
  PostClose(run->window.window);
  EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
  EXPECT_EQ(ListTree(root), (std::set<std::string>{"options.setup.txt", "first.txt"}));
  ExpectNothingChangedOutside({root});
}

// mkdat verify --setup on the real Setup.exe, its pin added by the system's resource writer:
// the pin is found and checked (mkdat.exe's exit code; its messages are mkdat's own tests').
class VerifyRealSetupTest : public PinnedReadsTest {
 protected:
  std::optional<DWORD> Verify(const std::string& setup) const {
    return Process::Launch(e2e::WinePath(HOSTILE_MKDAT_EXE), "",
                           {"verify", ArchivePath(), "--setup", setup})
        .WaitExit();
  }
};

TEST_F(VerifyRealSetupTest, FindsThePinAndChecksTheArchiveWithIt) {
  const Distribution d = PackDistribution("Pinned", middle_);
  const std::string generic = box_.AddSetup();
  const std::string pinned = box_.Path("Pinned.exe");
  ASSERT_TRUE(CopyFileA(generic.c_str(), pinned.c_str(), FALSE));
  AddPinResource(pinned, PinOf(d));
  WriteArchive(d.archive);
  EXPECT_EQ(Verify(pinned), std::optional<DWORD>(0));
  EXPECT_EQ(Verify(generic), std::optional<DWORD>(1));  // carries no pin
  WriteArchive(Flipped(d.archive, d.tableOffset + 40));
  EXPECT_EQ(Verify(pinned), std::optional<DWORD>(1));
  WriteArchive(Flipped(d.archive, d.records[2].offset + 2 * 1024 * 1024 + 7));
  EXPECT_EQ(Verify(pinned), std::optional<DWORD>(1));
}

}  // namespace
}  // namespace hostile
