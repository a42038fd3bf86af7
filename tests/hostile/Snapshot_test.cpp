// The snapshot comparison that every hostile run relies on: it must see a file appear, go,
// grow or change attributes outside the allowed folder, and nothing under it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/Sandbox.h"
#include "tests/hostile/HostileTest.h"
#include "tests/hostile/Snapshot.h"

namespace hostile {
namespace {

TEST(SnapshotTest, ReportsEveryChangeOutsideTheAllowedFolderOnly) {
  e2e::Sandbox box(CurrentTestName());
  ASSERT_TRUE(CreateDirectoryA(box.Path("allowed").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(box.Path("Gone").c_str(), nullptr));
  e2e::WriteBytes(box.Path("grows.txt"), "a");
  e2e::WriteBytes(box.Path("hidden.txt"), "a");
  e2e::WriteBytes(box.Path("allowed\\changes.txt"), "a");
  const std::vector<SnapshotRoot> roots{{box.Dir(), true}};
  const Snapshot before = TakeSnapshot(roots);

  e2e::WriteBytes(box.Path("grows.txt"), "ab");
  ASSERT_TRUE(SetFileAttributesA(box.Path("hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(RemoveDirectoryA(box.Path("Gone").c_str()));
  e2e::WriteBytes(box.Path("new.txt"), "");
  e2e::WriteBytes(box.Path("allowed\\changes.txt"), "changed");
  e2e::WriteBytes(box.Path("allowed\\new.txt"), "new");
  const Snapshot after = TakeSnapshot(roots);

  const std::string dir = UpperCase(box.Dir());
  // The allowed folder is named in another letter case: the file system ignores case.
  EXPECT_EQ(
      ChangesOutside(before, after, {box.Path("ALLOWED\\")}),
      (std::vector<std::string>{"changed " + dir + "GROWS.TXT", "changed " + dir + "HIDDEN.TXT",
                                "added " + dir + "NEW.TXT", "removed " + dir + "GONE\\"}));
  EXPECT_TRUE(ChangesOutside(before, before, {}).empty());
}

}  // namespace
}  // namespace hostile
