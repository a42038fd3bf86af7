// The packer's system services on Windows, run under Wine: paths, what is at a path (links
// and junctions are reparse points), folder listing, the containment check and the output file.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "rtl/Errors.h"
#include "rtl/WinHandle.h"
#include "tests/support/CaseName.h"
#include "tests/unit/support/TestSupport.h"
#include "tools/mkdat/Platform.h"
#include "util/SystemPaths_win.h"

using testing_support::ExpectThrowsWithMessage;
using testing_support::MessageMatch;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

// One row for FolderOf: the path given and the folder expected. The label goes to CamelOf, which
// supplies the test's name, so labels must stay distinct.
struct PathCase {
  const char* label;
  const char* path;
  const char* folder;
};

class FolderOfTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(FolderOfTest, KeepsTheRootsSeparator) {
  EXPECT_EQ(mkdat::FolderOf(GetParam().path), GetParam().folder);
}

// The separator is dropped except where it is the root itself: "C:\games\a.dat" gives "C:\games",
// but "C:\a.dat" keeps "C:\". "C:a.dat" gives a bare "C:", because that means the current folder
// on the drive, and adding a backslash would name the drive's root instead.
INSTANTIATE_TEST_SUITE_P(Table, FolderOfTest,
                         ::testing::Values(PathCase{"bare name", "a.dat", "."},
                                           PathCase{"in a folder", "C:\\games\\a.dat", "C:\\games"},
                                           PathCase{"slash separated", "C:/games/a.dat",
                                                    "C:/games"},
                                           PathCase{"at the drive root", "C:\\a.dat", "C:\\"},
                                           PathCase{"drive relative", "C:a.dat", "C:"},
                                           PathCase{"at the root", "\\a.dat", "\\"}),
                         test_names::CamelOf(&PathCase::label));

TEST(JoinPath, AddsABackslashOnlyWhereNoneEnds) {
  EXPECT_EQ(mkdat::JoinPath("C:\\a", "b"), "C:\\a\\b");
  EXPECT_EQ(mkdat::JoinPath("C:\\a\\", "b"), "C:\\a\\b");
  EXPECT_EQ(mkdat::JoinPath("C:/a/", "b"), "C:/a/b");
  // A bare drive gets no backslash: "C:b" is relative to the drive's current folder, while "C:\b"
  // would be in its root.
  EXPECT_EQ(mkdat::JoinPath("C:", "b"), "C:b");
  EXPECT_EQ(mkdat::JoinPath("", "b"), "b");
}

// Points folder `at` to `target` as a junction, as "mklink /J" does; false when the system
// refuses (then the reparse tests have nothing to test).
bool MakeJunction(const std::string& at, const std::string& target) {
  // A junction is an existing empty folder that is given reparse data, so the folder is made
  // first. This fails if something is already at the path.
  if (!CreateDirectoryA(at.c_str(), nullptr)) return false;
  // Windows opens a folder only with FILE_FLAG_BACKUP_SEMANTICS, and FILE_FLAG_OPEN_REPARSE_POINT
  // addresses the folder itself rather than anything it points to. Write access is needed to set
  // the reparse data.
  const rtl::TWinHandle folder(
      CreateFileA(at.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder) return false;
  // The substitute name is the one the system follows, and it must be an absolute path in the NT
  // namespace, hence this prefix. The target must therefore come as a full path without a prefix
  // of its own.
  std::wstring substitute = L"\\??\\";
  // Widens byte by byte, which suits ASCII paths. The step through unsigned char keeps a byte
  // above 0x7F from being sign-extended.
  for (char c : target) substitute += static_cast<wchar_t>(static_cast<unsigned char>(c));
  while (substitute.back() == L'\\') substitute.pop_back();
  // The print name is the same path without the four prefix characters. For the target
  // "C:\t\real", 9 characters, the substitute has 13 characters or 26 bytes and the print name 18
  // bytes.
  const std::wstring print = substitute.substr(4);
  const auto substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  const auto printBytes = static_cast<WORD>(print.size() * sizeof(wchar_t));
  // REPARSE_DATA_BUFFER for a mount point: tag, lengths, then both names, each NUL-ended.
  std::vector<BYTE> buffer(8 + 8 + substituteBytes + 2 + printBytes + 2, 0);
  // Offsets here are in bytes from the buffer's start; memcpy avoids writing through a cast
  // pointer.
  auto put16 = [&](size_t at16, WORD v) { std::memcpy(&buffer[at16], &v, 2); };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(&buffer[0], &tag, 4);
  // The data length leaves out the 8-byte header of tag, length and reserved field. With names of
  // 26 and 18 bytes the buffer is 8 + 8 + 28 + 20 = 64 bytes, and this field holds 56.
  put16(4, static_cast<WORD>(buffer.size() - 8));
  // Name offsets count from the start of the name area, byte 16 of the buffer. Lengths leave out
  // the closing NULs, so the print name starts at 26 + 2 = 28 in the example.
  put16(8, 0);
  put16(10, substituteBytes);
  put16(12, static_cast<WORD>(substituteBytes + 2));
  put16(14, printBytes);
  // Only the characters are copied; the NUL after each name is already there from the zero-filled
  // buffer.
  std::memcpy(&buffer[16], substitute.data(), substituteBytes);
  std::memcpy(&buffer[16 + substituteBytes + 2], print.data(), printBytes);
  DWORD returned = 0;
  return DeviceIoControl(folder.Get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                         static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) != 0;
}

// Gives each test a fresh temporary folder, so names such as "a.txt" can be reused between tests.
class WinPlatform : public ::testing::Test {
 protected:
  // Cuts the last character without looking at it, so it relies on the path of dir_ ending in a
  // backslash.
  std::string Root() const {
    std::string root = dir_.Path();
    root.pop_back();  // the services take folders without a trailing backslash
    return root;
  }
  TempDir dir_;
};

TEST_F(WinPlatform, InspectTellsFilesFoldersAndNothing) {
  WriteBytes(dir_.File("a.txt"), "12345");
  CreateDirectoryA(dir_.File("sub").c_str(), nullptr);
  // The second argument says whether a link is followed. It makes no difference for a plain file
  // or folder; the junction test shows where it does.
  const mkdat::NodeInfo file = mkdat::Inspect(dir_.File("a.txt"), false);
  EXPECT_EQ(file.kind, mkdat::NodeKind::File);
  EXPECT_EQ(file.size, 5);
  const mkdat::NodeInfo folder = mkdat::Inspect(dir_.File("sub"), true);
  EXPECT_EQ(folder.kind, mkdat::NodeKind::Folder);
  // A folder reached twice is told by its volume and file index.
  const mkdat::NodeInfo again = mkdat::Inspect(dir_.File("sub\\..\\sub"), true);
  // Both numbers are compared because a file index is unique only within its volume.
  EXPECT_EQ(again.device, folder.device);
  EXPECT_EQ(again.inode, folder.inode);
  // A missing path is reported as a kind, not thrown as an error.
  EXPECT_EQ(mkdat::Inspect(dir_.File("missing"), true).kind, mkdat::NodeKind::Missing);
}

TEST_F(WinPlatform, AJunctionIsALinkUnlessFollowedAndResolvesToItsTarget) {
  // The target passes through CanonicalPath before MakeJunction, which needs an absolute path
  // without prefix or trailing backslash.
  CreateDirectoryA(dir_.File("real").c_str(), nullptr);
  WriteBytes(dir_.File("real\\f.txt"), "f");
  // Wine 8 answers FSCTL_SET_REPARSE_POINT with ERROR_NOT_SUPPORTED; Windows and later Wine
  // make the junction.
  if (!MakeJunction(dir_.File("alias"), mkdat::CanonicalPath(dir_.File("real"))))
    GTEST_SKIP() << "this system makes no junctions: " << uUtils::SystemErrorText(GetLastError());
  EXPECT_EQ(mkdat::Inspect(dir_.File("alias"), false).kind, mkdat::NodeKind::Symlink);
  const mkdat::NodeInfo followed = mkdat::Inspect(dir_.File("alias"), true);
  EXPECT_EQ(followed.kind, mkdat::NodeKind::Folder);
  // Following the junction must give the identity of the real folder, so that a folder reached by
  // two ways is recognised as one.
  EXPECT_EQ(followed.inode, mkdat::Inspect(dir_.File("real"), true).inode);
  EXPECT_EQ(mkdat::CanonicalPath(dir_.File("alias")), mkdat::CanonicalPath(dir_.File("real")));
  EXPECT_EQ(mkdat::ListFolder(dir_.File("alias")), std::vector<std::string>{"f.txt"});
}

TEST_F(WinPlatform, ListFolderGivesTheNamesWithoutDotsAndNamesAMissingFolder) {
  WriteBytes(dir_.File("b.txt"), "");
  CreateDirectoryA(dir_.File("a").c_str(), nullptr);
  std::vector<std::string> names = mkdat::ListFolder(Root());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b.txt"}));
  // An empty folder gives an empty list, so "." and ".." are filtered out here too.
  EXPECT_EQ(mkdat::ListFolder(dir_.File("a")), std::vector<std::string>{});
  const std::string missing = dir_.File("missing");
  // Only the part up to the colon is fixed, since the system's wording after it can vary with
  // system and language. The whole message comes back for the check below.
  const std::string message = ExpectThrowsWithMessage<rtl::Exception>(
      [&] { mkdat::ListFolder(missing); }, "cannot read the folder " + missing + ": ",
      MessageMatch::Holds);
  // The system's own text, not a bare number.
  EXPECT_EQ(message.find("Windows error"), std::string::npos) << message;
}

TEST_F(WinPlatform, CanonicalPathIsAbsoluteWithoutPrefixOrTrailingBackslash) {
  CreateDirectoryA(dir_.File("sub").c_str(), nullptr);
  // The input goes down, up and down again and ends in a backslash, so both the dots and the
  // ending have to be resolved away.
  const std::string canonical = mkdat::CanonicalPath(dir_.File("sub\\..\\sub\\"));
  // Stops the test on an empty result, because canonical[1] and back() below need characters to
  // read.
  ASSERT_FALSE(canonical.empty());
  EXPECT_EQ(canonical.rfind("\\\\?\\", 0), std::string::npos) << canonical;
  EXPECT_EQ(canonical[1], ':') << canonical;
  EXPECT_NE(canonical.back(), '\\');
  EXPECT_EQ(mkdat::CanonicalPath(dir_.File("missing")), "");
}

// One row for IsInsideFolder; the paths are only text, and nothing has to exist on the disk.
struct InsideCase {
  const char* label;
  const char* root;
  const char* path;
  bool inside;
};

class IsInsideFolderTest : public ::testing::TestWithParam<InsideCase> {};

TEST_P(IsInsideFolderTest, OnlyStrictlyInsideInAnyLetterCase) {
  EXPECT_EQ(mkdat::IsInsideFolder(GetParam().root, GetParam().path), GetParam().inside);
}

// The two rows to watch when changing the comparison are the sibling and the drive root.
// "C:\src2\a" begins with "C:\src" but is not inside it, so a separator must follow the prefix.
// "C:\" already ends in that separator, so demanding another one would wrongly put "C:\a" outside.
INSTANTIATE_TEST_SUITE_P(
    Table, IsInsideFolderTest,
    ::testing::Values(InsideCase{"a file inside", "C:\\src", "C:\\src\\a.txt", true},
                      InsideCase{"deeper inside", "C:\\src", "C:\\src\\a\\b", true},
                      InsideCase{"in another letter case", "C:\\Src", "c:\\sRC\\a", true},
                      InsideCase{"the root itself", "C:\\src", "C:\\src", false},
                      InsideCase{"a sibling sharing the prefix", "C:\\src", "C:\\src2\\a", false},
                      InsideCase{"outside", "C:\\src", "C:\\other\\a", false},
                      InsideCase{"under a drive root", "C:\\", "C:\\a", true}),
    test_names::CamelOf(&InsideCase::label));

TEST_F(WinPlatform, EntryWriterMakesTheFoldersBetweenAndReplacesAPlainFile) {
  mkdat::EntryWriter writer(Root());
  auto file = writer.Create("a\\b\\c.txt");
  file->WriteBuffer("abc", 3);
  // Closes the file before it is read back.
  file.reset();
  EXPECT_EQ(ReadBytes(dir_.File("a\\b\\c.txt")), "abc");
  // Written again: a plain file is replaced.
  writer.Create("a\\b\\c.txt")->WriteBuffer("new", 3);
  // The stream made in the line above is a temporary, gone at the end of that statement, so the
  // file is already closed here.
  EXPECT_EQ(ReadBytes(dir_.File("a\\b\\c.txt")), "new");
  // "c.txt" is a plain file, so it cannot serve as a folder for "d.txt", and it is not replaced by
  // one.
  ExpectThrowsWithMessage<rtl::Exception>([&] { writer.Create("a\\b\\c.txt\\d.txt"); },
                                          "is in the way", MessageMatch::Holds);
}

// The pack opens a file only while it is the one its scan found: another file renamed over
// it, a folder in its place or nothing at all is an error naming it, and nothing is read.
TEST_F(WinPlatform, OpenScannedFileOpensOnlyTheFileTheScanFound) {
  const std::string path = dir_.File("a.txt");
  WriteBytes(path, "alpha");
  // Taken once, before any change; the later opens are all compared with this same record.
  const mkdat::NodeInfo scanned = mkdat::Inspect(path, false);
  {
    // The inner scope closes the file before the rename below, which an open handle could block.
    const auto file = mkdat::OpenScannedFile(path, scanned, path);
    char bytes[5];
    EXPECT_EQ(file->Read(bytes, 5), 5);
    EXPECT_EQ(std::string(bytes, 5), "alpha");
  }
  WriteBytes(dir_.File("b.txt"), "bravo");  // as long: only its identity differs
  // The moved file brings its own identity to the old path. ASSERT is used for these steps because
  // the checks after them mean nothing if the swap did not happen.
  ASSERT_TRUE(MoveFileExA(dir_.File("b.txt").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
  const std::string changed = path + ": changed since the folder was scanned: ";
  ExpectThrowsWithMessage<rtl::Exception>([&] { mkdat::OpenScannedFile(path, scanned, path); },
                                          changed + "now another file, not read");
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  ExpectThrowsWithMessage<rtl::Exception>([&] { mkdat::OpenScannedFile(path, scanned, path); },
                                          changed + "gone");
  // With the file deleted, the path is free for a folder of the same name, the third way the
  // scan's record can be out of date.
  ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
  ExpectThrowsWithMessage<rtl::Exception>([&] { mkdat::OpenScannedFile(path, scanned, path); },
                                          changed + "now a folder");
}

TEST_F(WinPlatform, OutputFileAppearsOnlyWhenCommitted) {
  const std::string target = dir_.File("a.dat");
  {
    mkdat::OutputFile out(target);
    EXPECT_EQ(out.TempPath().rfind(target + ".tmp-", 0), 0u);
    out.Stream().WriteBuffer("0123456789", 10);
    // INVALID_FILE_ATTRIBUTES means that nothing can be found at the target yet, although the
    // bytes have been written to the stream.
    EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
    out.Commit();
  }
  EXPECT_EQ(ReadBytes(target), "0123456789");
  // Declared outside the scope because the path is needed after the OutputFile is gone.
  std::string abandonedPath;
  {
    mkdat::OutputFile abandoned(target);
    abandonedPath = abandoned.TempPath();
    abandoned.Stream().WriteBuffer("x", 1);
  }
  // An abandoned second run leaves the earlier committed contents as they were, and its temporary
  // file is removed.
  EXPECT_EQ(ReadBytes(target), "0123456789");
  EXPECT_EQ(GetFileAttributesA(abandonedPath.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WinPlatform, ReadProblemIsEmptyForAReadableFileAndNamesAMissingOne) {
  WriteBytes(dir_.File("a.txt"), "x");
  // Empty text means that the file can be read; anything else is the message to show.
  EXPECT_EQ(mkdat::ReadProblem(dir_.File("a.txt")), "");
  EXPECT_EQ(mkdat::ReadProblem(dir_.File("missing.txt")),
            "Cannot open file " + dir_.File("missing.txt"));
}

}  // namespace
