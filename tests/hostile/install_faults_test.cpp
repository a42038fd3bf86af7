// Faults while Setup.exe installs: targets that cannot be replaced, a full disk, an archive
// that changes between start-up and Install, and paths near and over 260 characters. Each
// case checks the dialog shown, the files on disk and that nothing else changed.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "archive/writer/DatWriter.h"
#include "rtl/WinHandle.h"
#include "tests/harness/uidriver/Actions.h"
#include "tests/harness/uidriver/WindowQuery.h"
#include "tests/hostile/HostSide.h"
#include "tests/hostile/HostileTest.h"

namespace hostile {
namespace {

using namespace uidriver;

std::string Payload(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
  return bytes;
}

bool Writable(const std::string& path) {
  rtl::TWinHandle h(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  return static_cast<bool>(h);
}

// ---------------------------------------------------------------------------------------------
// An existing target that cannot be replaced.

enum class Blocker { Folder, HeldOpen, Immutable, ReadOnly, Hidden, System };

struct BlockedTarget {
  const char* label;
  Blocker blocker;
};

void PrintTo(const BlockedTarget& c, std::ostream* os) { *os << c.label; }

class BlockedTargetTest : public HostileTest, public ::testing::WithParamInterface<BlockedTarget> {
 protected:
  ~BlockedTargetTest() override {
    if (immutable_)
      RunHostCommand("/usr/bin/chattr -i " + HostPath(target_),
                     [this] { return Writable(target_); });
  }
  // Puts the blocker in place; false (with the reason) when the system cannot make it.
  bool Block(Blocker blocker) {
    if (blocker == Blocker::Folder) return CreateDirectoryA(target_.c_str(), nullptr) != 0;
    e2e::WriteBytes(target_, "old");
    switch (blocker) {
      case Blocker::HeldOpen:
        held_ = rtl::TWinHandle(
            CreateFileA(target_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        return static_cast<bool>(held_);
      case Blocker::Immutable:
        immutable_ = RunHostCommand("/usr/bin/chattr +i " + HostPath(target_),
                                    [this] { return !Writable(target_); });
        return immutable_;
      case Blocker::ReadOnly:
        return SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
      case Blocker::Hidden:
        return SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_HIDDEN) != 0;
      case Blocker::System:
        return SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_SYSTEM) != 0;
      case Blocker::Folder:
        break;
    }
    return false;
  }

  std::string target_ = box_.Path("target\\bin\\game.exe");
  rtl::TWinHandle held_;
  bool immutable_ = false;
};

// A read-only, hidden or system target the installer refuses itself, as Windows does (Wine
// would replace it); the others the system refuses. Either way the run stops at it.
TEST_P(BlockedTargetTest, StopsWithCannotCreateFile) {
  const BlockedTarget& c = GetParam();
  WriteArchive(
      dat::BuildArchive({{"options.setup.txt", OptionsText("Blocked", "{cur}target"), false},
                         {"first.txt", "first", false},
                         {"bin\\game.exe", Payload(3000), true},
                         {"after.txt", "after", false}}));
  ASSERT_TRUE(CreateDirectoryA(InstallFolder().c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(box_.Path("target\\bin").c_str(), nullptr));
  if (!Block(c.blocker))
    GTEST_SKIP() << "the blocker cannot be made here (chattr +i needs CAP_LINUX_IMMUTABLE)";

  auto run = StartAndPrepare("");
  ASSERT_TRUE(run);
  Click(run->window.butInstall);
  const std::string root = InstallFolder() + "\\";
  ASSERT_NO_FATAL_FAILURE(
      AnswerDialogs(run->process, {{kTitle, "Cannot create file " + target_ + ".", true}}));
  ExpectStoppedWithControlsDisabled(run->window);
  EXPECT_EQ(run->progress->Positions(), (std::vector<LONG>{0, 1, 2}));
  PostClose(run->window.window);
  EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
  EXPECT_FALSE(e2e::FileExists(root + "after.txt"));
  held_.Reset();
  if (c.blocker != Blocker::Folder) {
    EXPECT_EQ(e2e::ReadBytes(target_), "old");
  }
  EXPECT_EQ(e2e::ReadBytes(root + "first.txt"), "first");
  ExpectNothingChangedOutside({root});
}

INSTANTIATE_TEST_SUITE_P(Faults, BlockedTargetTest,
                         ::testing::Values(BlockedTarget{"FolderOfTheSameName", Blocker::Folder},
                                           BlockedTarget{"HeldOpenWithoutSharing",
                                                         Blocker::HeldOpen},
                                           BlockedTarget{"ImmutableOnTheHost", Blocker::Immutable},
                                           BlockedTarget{"ReadOnlyAttribute", Blocker::ReadOnly},
                                           BlockedTarget{"HiddenAttribute", Blocker::Hidden},
                                           BlockedTarget{"SystemAttribute", Blocker::System}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// A full disk: a tmpfs of 1 or 2 MiB mounted on the host below the sandbox. A copy piece is
// 1 MiB, so the 1 MiB disk fills in the big entry's first piece, the 2 MiB one in its last.

constexpr int64_t kMiB = 1024 * 1024;

struct FullDisk {
  const char* label;
  int64_t diskMiB;
  int64_t bigSize;
  int64_t keptAtLeast;  // of the big entry, what was written before the piece that failed
};

void PrintTo(const FullDisk& c, std::ostream* os) { *os << c.label; }

class DiskFullTest : public HostileTest, public ::testing::WithParamInterface<FullDisk> {
 protected:
  // Detached at once (lazily): Wine's server may still hold a descriptor below the mount point
  // for a moment after the installer ended, and a busy mount left behind would break the next
  // run in this prefix. The file system goes once nothing holds it.
  ~DiskFullTest() override {
    if (mounted_)
      RunHostCommand("/bin/umount -l " + HostPath(mountPoint_), [this] { return !IsSmallDisk(); });
  }
  bool IsSmallDisk() const {
    ULARGE_INTEGER total{};
    return GetDiskFreeSpaceExA((mountPoint_ + "\\").c_str(), nullptr, &total, nullptr) &&
           total.QuadPart <= static_cast<ULONGLONG>(GetParam().diskMiB * kMiB);
  }
  bool MountSmallDisk() {
    if (!CreateDirectoryA(mountPoint_.c_str(), nullptr)) return false;
    const std::string host = HostPath(mountPoint_);
    mounted_ = !host.empty() &&
               RunHostCommand("/bin/mount -t tmpfs -o size=" + std::to_string(GetParam().diskMiB) +
                                  "m tmpfs " + host,
                              [this] { return IsSmallDisk(); });
    return mounted_;
  }

  std::string mountPoint_ = box_.Path("small");
  bool mounted_ = false;
};

TEST_P(DiskFullTest, StopsWithStreamWriteErrorAndLeavesThePartialFile) {
  if (!MountSmallDisk()) GTEST_SKIP() << "mounting a tmpfs is not permitted here (needs root)";
  const std::string big = Payload(static_cast<size_t>(GetParam().bigSize));
  WriteArchive(
      dat::BuildArchive({{"options.setup.txt", OptionsText("Full", "{cur}small\\target"), false},
                         {"first.txt", "first", false},
                         {"big.bin", big, false},
                         {"after.txt", "after", false}}));
  auto run = StartAndPrepare("");
  ASSERT_TRUE(run);
  Click(run->window.butInstall);
  ASSERT_NO_FATAL_FAILURE(AnswerDialogs(run->process, {{kTitle, "Stream write error.", true}}));
  ExpectStoppedWithControlsDisabled(run->window);
  PostClose(run->window.window);
  EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));

  const std::string root = mountPoint_ + "\\target\\";
  EXPECT_EQ(e2e::ReadBytes(root + "first.txt"), "first");
  const auto partial = e2e::ReadBytes(root + "big.bin");
  ASSERT_TRUE(partial);
  EXPECT_GT(partial->size(), 0u);
  EXPECT_GE(static_cast<int64_t>(partial->size()), GetParam().keptAtLeast);
  EXPECT_LT(partial->size(), big.size());
  EXPECT_EQ(*partial, big.substr(0, partial->size()));
  EXPECT_FALSE(e2e::FileExists(root + "after.txt"));
  ExpectNothingChangedOutside({root});
}

// The 2 MiB disk holds the options, first.txt and the big entry's first piece, not its second
// and last one (1 MiB less a page, plus a few bytes).
INSTANTIATE_TEST_SUITE_P(Faults, DiskFullTest,
                         ::testing::Values(FullDisk{"InTheFirstPiece", 1, 2 * kMiB, 0},
                                           FullDisk{"InTheLastPiece", 2, 2 * kMiB - 4096 + 100,
                                                    kMiB}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// The archive changes after start-up, before Install is clicked.

enum class Change { LockedExclusively, Truncated, BadSignature, Deleted, TruncatedToZero };

struct ArchiveChange {
  const char* label;
  Change change;
  std::vector<ExpectedDialog> dialogs;  // "{dat}" in a text stands for the archive's path
};

void PrintTo(const ArchiveChange& c, std::ostream* os) { *os << c.label; }

class ArchiveChangeTest : public HostileTest,
                          public ::testing::WithParamInterface<ArchiveChange> {};

TEST_P(ArchiveChangeTest, StopsTheRunWithTheErrorReportAndWritesNothing) {
  const ArchiveChange& c = GetParam();
  const std::string archive = dat::BuildArchive(
      {{"options.setup.txt", OptionsText("Moving", "{cur}target"), false}, {"a.txt", "a", false}});
  WriteArchive(archive);
  auto run = StartAndPrepare("");
  ASSERT_TRUE(run);

  rtl::TWinHandle lock;
  switch (c.change) {
    case Change::LockedExclusively:
      lock = rtl::TWinHandle(
          CreateFileA(ArchivePath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(lock);
      break;
    case Change::Truncated:
      WriteArchive(archive.substr(0, archive.size() - 4));
      break;
    case Change::BadSignature:
      WriteArchive("BMX" + archive.substr(3));
      break;
    case Change::Deleted:
      ASSERT_TRUE(DeleteFileA(ArchivePath().c_str()));
      break;
    case Change::TruncatedToZero:
      WriteArchive("");
      break;
  }
  Click(run->window.butInstall);
  std::vector<ExpectedDialog> dialogs = c.dialogs;
  for (ExpectedDialog& d : dialogs) {
    if (const size_t at = d.text.find("{dat}"); at != std::string::npos)
      d.text.replace(at, 5, ArchivePath());
  }
  ASSERT_NO_FATAL_FAILURE(AnswerDialogs(run->process, dialogs));
  ExpectStoppedWithControlsDisabled(run->window);
  PostClose(run->window.window);
  EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
  // The folder is made before the archive is opened again; nothing is written into it.
  EXPECT_EQ(ListTree(InstallFolder() + "\\"), std::set<std::string>{});
  ExpectNothingChangedOutside({InstallFolder() + "\\", ArchivePath()});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ArchiveChangeTest,
    ::testing::Values(
        ArchiveChange{
            "LockedExclusively", Change::LockedExclusively, {{kTitle, kArchiveInitFailed, true}}},
        ArchiveChange{"Truncated", Change::Truncated, {{kTitle, kArchiveInitFailed, true}}},
        ArchiveChange{"BadSignature",
                      Change::BadSignature,
                      {{kTitle, kBadSignature, false}, {kTitle, kArchiveInitFailed, true}}},
        ArchiveChange{"Deleted", Change::Deleted, {{kTitle, "Cannot open file {dat}.", true}}},
        // An empty file is a valid archive without entries; one that had entries at start-up
        // and has none now was broken since, and is reported as such.
        ArchiveChange{
            "TruncatedToZero", Change::TruncatedToZero, {{kTitle, kArchiveInitFailed, true}}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hostile
