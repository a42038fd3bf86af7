/*
 * Runs mkdat's file services on a POSIX system against real files and compares results, file
 * contents and exact error texts. Tests that touch the disk build their own TempTree, so none
 * depends on what another left behind. For OutputFile the order matters: bytes go to a temporary
 * file beside the target, Commit makes them appear under the target's name, and destruction
 * without Commit leaves nothing new. The path functions FolderOf and JoinPath are checked on text
 * alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "rtl/Errors.h"
#include "tests/tools/TempTree.h"
#include "tests/unit/support/TestSupport.h"
#include "tools/mkdat/Platform.h"

namespace fs = std::filesystem;
using mkdat_test::ReadFile;
using mkdat_test::TempTree;
using testing_support::ExpectThrowsWithMessage;

namespace {

// Counts the entries directly in the folder, files and subfolders alike, so a leftover temporary
// file raises the count.
size_t FilesIn(const fs::path& folder) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(OutputFile, AppearsOnlyWhenCommitted) {
  TempTree t;
  const std::string target = t.Path("a.dat");
  {
    mkdat::OutputFile out(target);
    EXPECT_EQ(out.TempPath().rfind(target + ".tmp-", 0), 0u);
    const std::string bytes = "0123456789";
    out.Stream().WriteBuffer(bytes.data(), 10);
    EXPECT_EQ(out.Stream().Position(), 10);
    // Seeks back to overwrite bytes 2 and 3, turning 0123456789 into 01ab456789, then returns to
    // the end at 10 before the commit.
    out.Stream().SetPosition(2);
    out.Stream().WriteBuffer("ab", 2);
    out.Stream().SetPosition(10);
    EXPECT_FALSE(fs::exists(target));
    out.Commit();
  }
  EXPECT_EQ(ReadFile(target), "01ab456789");
  EXPECT_EQ(FilesIn(t.Root()), 1u);
  {
    mkdat::OutputFile abandoned(target);
    abandoned.Stream().WriteBuffer("x", 1);
  }
  EXPECT_EQ(ReadFile(target), "01ab456789");
  EXPECT_EQ(FilesIn(t.Root()), 1u);
}

TEST(OutputFile, IsAnOrdinaryFileOnceCommitted) {
  TempTree t;
  const std::string target = t.Path("a.dat");
  // A fixed mask makes the expected mode independent of who runs the test: 0666 less 022 is 0644.
  // The mask belongs to the whole process, so the old one is put back.
  const mode_t mask = ::umask(022);
  mkdat::OutputFile out(target);
  out.Stream().WriteBuffer("x", 1);
  out.Commit();
  ::umask(mask);
  // mkstemp would have left it readable by its owner alone.
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0644));
}

TEST(OutputFileDeathTest, AnInterruptedRunRemovesItsTemporaryFile) {
  // Forked without re-running the program, so the child writes into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  TempTree t;
  for (const int signal : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(
        {
          mkdat::OutputFile out(t.Path("a.dat"));
          out.Stream().WriteBuffer("partial", 7);
          std::raise(signal);
        },
        ::testing::KilledBySignal(signal), "");
    // The child dies before Commit, so neither the target nor the temporary file may remain.
    // KilledBySignal also demands that the signal itself ends the child, not an ordinary exit.
    EXPECT_EQ(FilesIn(t.Root()), 0u) << signal;
  }
}

TEST(EntryWriter, MakesTheFoldersBetween) {
  TempTree t;
  auto file = mkdat::EntryWriter(t.Root().string()).Create("a\\b\\c.txt");
  file->WriteBuffer("abc", 3);
  // Destroys the stream so that the file is closed before it is read back.
  file.reset();
  EXPECT_EQ(ReadFile(t.Path("a/b/c.txt")), "abc");
}

TEST(FolderOf, IsTheFolderPartOrDotForABareName) {
  EXPECT_EQ(mkdat::FolderOf("a.dat"), ".");
  EXPECT_EQ(mkdat::FolderOf("out/a.dat"), "out");
  EXPECT_EQ(mkdat::FolderOf("/srv/out/a.dat"), "/srv/out");
  EXPECT_EQ(mkdat::FolderOf("/a.dat"), "/");
  EXPECT_EQ(mkdat::FolderOf("out/"), "out");
}

TEST(JoinPath, AddsASlashOnlyWhereNoneEnds) {
  EXPECT_EQ(mkdat::JoinPath("a", "b"), "a/b");
  EXPECT_EQ(mkdat::JoinPath("a/", "b"), "a/b");
  EXPECT_EQ(mkdat::JoinPath("/", "b"), "/b");
  EXPECT_EQ(mkdat::JoinPath("", "b"), "b");
}

TEST(ListFolder, GivesTheNamesWithoutDotsAndNamesAFolderItCannotRead) {
  TempTree t;
  t.Write("b.txt", "");
  t.MakeFolder("a");
  std::vector<std::string> names = mkdat::ListFolder(t.Root().string());
  // Directory order is unspecified, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b.txt"}));
  ExpectThrowsWithMessage<rtl::Exception>(
      [&] { mkdat::ListFolder(t.Path("missing")); },
      "cannot read the folder " + t.Path("missing") + ": No such file or directory");
}

TEST(EnsureFolder, MakesTheParentsAndRefusesAFile) {
  TempTree t;
  mkdat::EnsureFolder(t.Path("a/b/c"));
  EXPECT_TRUE(fs::is_directory(t.Path("a/b/c")));
  mkdat::EnsureFolder(t.Path("a/b/c"));  // already there
  const std::string file = t.Write("f.txt", "x");
  ExpectThrowsWithMessage<rtl::Exception>([&] { mkdat::EnsureFolder(file); },
                                          "not a folder: " + file);
  // Here a parent is a file, so the system's own error text ends the message.
  ExpectThrowsWithMessage<rtl::Exception>(
      [&] { mkdat::EnsureFolder(file + "/sub"); },
      "cannot create the folder " + file + "/sub: Not a directory");
}

TEST(CanonicalPath, ResolvesLinksAndIsEmptyForNothing) {
  TempTree t;
  t.MakeFolder("real");
  fs::create_directory_symlink("real", t.Root() / "alias");
  // The expected path is canonical too, since the temporary root may itself lie behind a link.
  EXPECT_EQ(mkdat::CanonicalPath(t.Path("alias/../alias")), fs::canonical(t.Path("real")).string());
  EXPECT_EQ(mkdat::CanonicalPath(t.Path("missing")), "");
}

}  // namespace
