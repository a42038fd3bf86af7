/*
 * Lays out small folder trees on disk, runs ScanSourceTree over them and compares the files,
 * options file, errors and warnings it returns. Each test first writes what it needs into its own
 * temporary tree and then scans the root, so disk paths and messages can be checked against the
 * very paths the tree handed out. A table of unusable names goes through one shared body, which
 * expects a single error per scan. Links, special files and unreadable files are made with system
 * calls after the plain files.
 */
#include "tools/mkdat/SourceTree.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/CaseName.h"
#include "tests/tools/TempTree.h"
#include "tests/unit/support/TestSupport.h"

namespace fs = std::filesystem;
using mkdat::ScanSourceTree;
using mkdat::SourceTree;
using mkdat_test::TempTree;
using testing_support::Cp1251;

namespace {

// GoogleTest builds a new fixture object for each test, so t is an empty folder at the start and
// is removed when the test's object is destroyed.
class Scan : public ::testing::Test {
 protected:
  // Keeps the order of tree.files, so comparing the result with a list checks the sorting as well
  // as the names.
  std::vector<std::string> StoredNames(const SourceTree& tree) const {
    std::vector<std::string> names;
    for (const auto& f : tree.files) names.push_back(f.storedName);
    return names;
  }
  // The one error of the scan; it must name the file.
  std::string OnlyError(const SourceTree& tree, const std::string& path) const {
    // An EXPECT and not an ASSERT, since the ASSERT macros return without a value and this
    // function returns a string. The next line therefore has to keep errors[0] from being read in
    // an empty vector.
    EXPECT_EQ(tree.errors.size(), 1u);
    if (tree.errors.empty()) return "";
    // rfind with start position 0 can match only at the very front, so this is a "starts with"
    // test.
    EXPECT_EQ(tree.errors[0].rfind(path + ": ", 0), 0u) << tree.errors[0];
    // Cuts off the path and the ": " after it. The min matters for a message shorter than that:
    // substr throws when its start lies past the end, while a start equal to the size gives "".
    return tree.errors[0].substr(std::min(tree.errors[0].size(), path.size() + 2));
  }
  TempTree t;
};

TEST_F(Scan, StoresBackslashNamesInCodePage1251SortedByteByByte) {
  t.Write("b.txt", "b");
  t.Write("A/z.txt", "z");
  t.Write("a/b/c.txt", "c");
  t.Write("docs/Прочти меня.txt", "r");
  t.Write("docs/zz.txt", "zz");
  t.Write("a-b.txt", "-");  // "-" sorts before "\\": after the folder a on disk, before it stored
  t.Write("ёж", "");        // ё is 0xB8 in code page 1251, before а (0xE0); in UTF-8 after it
  t.Write("аист", "");
  const SourceTree tree = ScanSourceTree(t.Root().string());
  EXPECT_TRUE(tree.errors.empty());
  // The order follows the stored bytes: "A" (0x41) before "a" (0x61), then "-" (0x2D) before the
  // backslash (0x5C), and Latin "zz" before the Cyrillic name, whose first byte is above 0x7F.
  EXPECT_EQ(StoredNames(tree),
            (std::vector<std::string>{"A\\z.txt", "a-b.txt", "a\\b\\c.txt", "b.txt", "docs\\zz.txt",
                                      "docs\\" + Cp1251("Прочти меня.txt"), Cp1251("ёж"),
                                      Cp1251("аист")}));
  // Index 4 is docs\zz.txt in the sorted list above. Its size is that of the content, two bytes,
  // and its disk path keeps the slashes of the file system while the stored name has backslashes.
  EXPECT_EQ(tree.files[4].size, 2);
  EXPECT_EQ(tree.files[4].diskPath, t.Path("docs/zz.txt"));
}

TEST_F(Scan, TakesTheTopOptionsFileInAnyCaseApart) {
  t.Write("Options.Setup.TXT", "name=x");
  // The same name one folder down is an ordinary file and must turn up in the file list.
  t.Write("sub/options.setup.txt", "a plain file down here");
  const SourceTree tree = ScanSourceTree(t.Root().string());
  ASSERT_TRUE(tree.optionsFile);
  // The stored name is in lower case whatever the disk says; the disk path keeps the real
  // spelling, without which the file could not be opened on a case-sensitive system.
  EXPECT_EQ(tree.optionsFile->storedName, "options.setup.txt");
  EXPECT_EQ(tree.optionsFile->diskPath, t.Path("Options.Setup.TXT"));
  EXPECT_EQ(StoredNames(tree), std::vector<std::string>{"sub\\options.setup.txt"});
}

TEST_F(Scan, RefusesTwoOptionsFilesDifferingInCase) {
  // Needs a case-sensitive file system: elsewhere the second Write would replace the first file
  // and leave nothing to refuse.
  t.Write("options.setup.txt", "1");
  t.Write("OPTIONS.SETUP.TXT", "2");
  const SourceTree tree = ScanSourceTree(t.Root().string());
  ASSERT_EQ(tree.errors.size(), 1u);
  EXPECT_NE(tree.errors[0].find("a second options file"), std::string::npos);
}

// A name the archive cannot hold is refused alone: the scan reports it, naming the file,
// and accepts the file written beside it.
struct RefusedName {
  const char* label;
  std::string fine;  // a file that is accepted ("" for none)
  // Relative path of the refused file. Its full path must open the error message.
  std::string bad;
  // The whole message after the path, or a piece of it, depending on match.
  const char* says;
  testing_support::MessageMatch match;
};

// Adds the table row to the Scan fixture, so each row is scanned in a folder of its own.
class RefusesAName : public Scan, public ::testing::WithParamInterface<RefusedName> {};

TEST_P(RefusesAName, NamingTheFile) {
  const RefusedName& c = GetParam();
  // Rows without an accepted file leave nothing to pack, yet still expect one error: the complaint
  // about a tree without files must not be added to the one about the name.
  if (!c.fine.empty()) t.Write(c.fine, "x");
  const std::string path = t.Write(c.bad, "x");
  const std::string why = OnlyError(ScanSourceTree(t.Root().string()), path);
  if (c.match == testing_support::MessageMatch::Whole)
    EXPECT_EQ(why, c.says);
  else
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
}

// A single name of 256 bytes cannot be created on the usual Linux file systems, so the long names
// are split into a folder of 200 bytes and a file.
const std::string kFolder200(200, 'd');

// The first row's name has two characters outside the code page, and the one error names the
// first. In the overlong row the literal is broken before "b.txt" because b is a hexadecimal digit
// and would be taken into the \xAF escape.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusesAName,
    ::testing::Values(
        RefusedName{"a character code page 1251 lacks", "ok.txt", "docs/日本.txt",
                    "the name's character U+65E5 '日' has no code page 1251 form",
                    testing_support::MessageMatch::Whole},
        // C0 AF is an overlong form of "/": it must not become a separator in the archive.
        RefusedName{"an overlong UTF-8 slash", "",
                    "a\xC0\xAF"
                    "b.txt",
                    "is not UTF-8", testing_support::MessageMatch::Holds},
        RefusedName{"a backslash inside a Linux name", "", "a\\b.txt",
                    "character '\\' separates folders in archive names",
                    testing_support::MessageMatch::Whole},
        // 200 + 1 + 54 = 255 bytes fit; one more does not.
        RefusedName{"a name over 255 bytes", kFolder200 + "/" + std::string(54, 'f'),
                    kFolder200 + "/" + std::string(55, 'g'),
                    "the stored name is 256 bytes long; the archive format allows 255",
                    testing_support::MessageMatch::Whole},
        RefusedName{"a name the installer would skip", "", "bin/aux.c", "installer would not write",
                    testing_support::MessageMatch::Holds}),
    test_names::CamelOf(&RefusedName::label));

TEST_F(Scan, CountsBytesOfTheStoredNameNotOfUtf8) {
  // 127 Cyrillic letters: 254 bytes of UTF-8 on disk, 127 bytes stored.
  std::string name;
  // Each ж takes two bytes in UTF-8. 127 of them fit a Linux file name of at most 255 bytes; 128
  // would need 256.
  for (int i = 0; i < 127; ++i) name += "ж";
  t.Write(name, "x");
  const SourceTree tree = ScanSourceTree(t.Root().string());
  EXPECT_TRUE(tree.errors.empty());
  // at() throws if the scan found no file, where [] would read past the end.
  EXPECT_EQ(tree.files.at(0).storedName.size(), 127u);
}

TEST_F(Scan, RefusesAFifoAndASocket) {
  t.Write("ok.txt", "x");
  const std::string fifo = t.Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Nothing ever writes to this FIFO, so a scan that opened it in the ordinary blocking way would
  // hang here; it has to be refused by its type.
  EXPECT_EQ(OnlyError(ScanSourceTree(t.Root().string()), fifo),
            "a device, socket or FIFO; only files and folders can be packed");
  ::unlink(fifo.c_str());

  // The FIFO has been unlinked by now, so the second scan again has one thing to refuse.
  const std::string sock = t.Path("sock");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path is a short fixed array. Checking the length first keeps the copy inside it, and the
  // strict comparison leaves one byte for the closing zero that addr{} has already put there.
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  std::copy(sock.begin(), sock.end(), addr.sun_path);
  // Binding creates the socket's file. Closing the descriptor does not remove it; the temporary
  // tree does.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(OnlyError(ScanSourceTree(t.Root().string()), sock),
            "a device, socket or FIFO; only files and folders can be packed");
  ::close(fd);
}

TEST_F(Scan, RefusesAFileItCannotRead) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root reads every file; mkdat_cli_test covers this as another user";
  const std::string path = t.Write("secret.txt", "x");
  fs::permissions(path, fs::perms::none);
  // Compares the beginning only and leaves the reason that follows open.
  EXPECT_EQ(OnlyError(ScanSourceTree(t.Root().string()), path).rfind("cannot be read: ", 0), 0u);
}

TEST_F(Scan, FollowsLinksToFilesAndFoldersInsideTheSource) {
  t.Write("real/data.bin", "12345");
  // The target is stored as text and resolved from the link's own folder, here the root, so it
  // stays inside the source.
  fs::create_symlink("real/data.bin", t.Root() / "link.bin");
  fs::create_directory_symlink("real", t.Root() / "alias");
  const SourceTree tree = ScanSourceTree(t.Root().string());
  EXPECT_TRUE(tree.errors.empty());
  // The same data is listed three times, once under each path that leads to it.
  EXPECT_EQ(StoredNames(tree),
            (std::vector<std::string>{"alias\\data.bin", "link.bin", "real\\data.bin"}));
  // Index 1 is link.bin. The size is that of the file it leads to, 5, not the 13 characters of the
  // link's text.
  EXPECT_EQ(tree.files[1].size, 5);
}

TEST_F(Scan, RefusesLinksOutsideNowhereAndInCycles) {
  TempTree outside;
  outside.Write("passwd", "secret");
  t.Write("ok.txt", "x");
  struct LinkCase {
    const char* name;
    fs::path target;
    const char* says;
  };
  // "loop" points at the folder it lies in, so following it would never end. The links are tried
  // one at a time, which lets OnlyError insist on a single message.
  for (const LinkCase& c :
       {LinkCase{"out", outside.Path("passwd"), "outside the source folder"},
        LinkCase{"dangling", "missing/file", "leads nowhere"}, LinkCase{"loop", ".", "a cycle"}}) {
    const fs::path link = t.Root() / c.name;
    fs::create_symlink(c.target, link);
    // The error must name the link itself, not the place it leads to.
    const std::string why = OnlyError(ScanSourceTree(t.Root().string()), link.string());
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
    // Removes the link and leaves its target alone.
    fs::remove(link);
  }
}

TEST_F(Scan, WarnsOfTheTopmostEmptyFolderOnly) {
  t.Write("file.txt", "x");
  t.MakeFolder("empty/inner/deeper");
  t.MakeFolder("full/empty2");
  t.Write("full/f.txt", "f");
  const SourceTree tree = ScanSourceTree(t.Root().string());
  EXPECT_TRUE(tree.errors.empty());
  // One warning for "empty" covers the two folders below it. "full" holds a file, so just its
  // empty subfolder is named. The order of the warnings is compared too.
  EXPECT_EQ(
      tree.warnings,
      (std::vector<std::string>{
          t.Path("full/empty2") +
              ": folder without files, left out (the archive stores files only)",
          t.Path("empty") + ": folder without files, left out (the archive stores files only)"}));
}

TEST_F(Scan, RefusesATreeWithoutFiles) {
  t.MakeFolder("a/b");
  const SourceTree tree = ScanSourceTree(t.Root().string());
  ASSERT_EQ(tree.errors.size(), 1u);
  // With no single file to blame, the error names the root folder.
  EXPECT_EQ(tree.errors[0], t.Root().string() + ": there are no files to pack");
}

TEST_F(Scan, WarnsOfNamesDifferingOnlyInCaseIncludingCyrillic) {
  t.Write("Readme.txt", "1");
  t.Write("readme.TXT", "2");
  t.Write("Игра/a", "3");
  t.Write("игра/a", "4");
  t.Write("other.txt", "5");
  const SourceTree tree = ScanSourceTree(t.Root().string());
  EXPECT_TRUE(tree.errors.empty());
  // The warnings drop nothing: both files of a pair stay in the list.
  EXPECT_EQ(tree.files.size(), 5u);
  // The file later in stored order is the one said to replace the other: "R" (0x52) sorts before
  // "r" (0x72), and И (0xC8) before и (0xE8). The second pair differs in the folder's name alone.
  EXPECT_EQ(tree.warnings,
            (std::vector<std::string>{
                t.Path("readme.TXT") + ": installed on Windows, it replaces " +
                    t.Path("Readme.txt") + " (their names differ only in letter case)",
                t.Path("игра/a") + ": installed on Windows, it replaces " + t.Path("Игра/a") +
                    " (their names differ only in letter case)"}));
}

TEST_F(Scan, FollowsLinksOutsideOnlyWhenAsked) {
  TempTree outside;
  outside.Write("lib/real.so", "ELF");
  fs::create_symlink(outside.Path("lib/real.so"), t.Root() / "lib.so");
  fs::create_directory_symlink(outside.Path("lib"), t.Root() / "libdir");
  // Without the second argument both links are refused, one error for each.
  EXPECT_EQ(ScanSourceTree(t.Root().string()).errors.size(), 2u);
  const SourceTree tree = ScanSourceTree(t.Root().string(), true);
  EXPECT_TRUE(tree.errors.empty());
  // Stored names come from the links: the folder is called lib on disk but libdir in the archive.
  EXPECT_EQ(StoredNames(tree), (std::vector<std::string>{"lib.so", "libdir\\real.so"}));
}

}  // namespace
