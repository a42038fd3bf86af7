/*
 * Feeds DecideNames requests made of optional flag values, the text of an options file and a
 * folder name, then checks the display name and archive name it returns or the problem it reports.
 * The table covers where a name comes from, how the file's text is decoded and which requests are
 * refused. A separate test covers a name line with nothing after the equals sign.
 */
#include "tools/mkdat/ReleaseNames.h"

#include <gtest/gtest.h>

namespace {

using mkdat::DecideNames;
using mkdat::NameRequest;
using mkdat::ReleaseNames;

// The rows that expect this text have no options file and lack at least one of the two flags: a
// lone --name or --dir-install is refused just as neither is. The text is compared whole, so a
// reworded message must change here too.
const char kNoOptions[] =
    "the product has no options.setup.txt at its top: give --name TEXT and --dir-install "
    "TEMPLATE (such as \"{pfile}{name}\"), or put an options.setup.txt with name= and "
    "dir_install= lines in it";

TEST(ReleaseNames, DisplayNameAndArchiveName) {
  using O = std::optional<std::string>;
  struct Case {
    const char* what;
    // none means not given, which differs from empty: with datName none the archive name is made
    // from the display name, while O("") is refused. file holds the file's bytes, not its path.
    O name, dirInstall, datName, file;
    const char* display;
    // Each character that file names cannot hold becomes one underscore and spaces stay, so "A/B:"
    // gives "A_B_" here while display keeps "A/B:".
    const char* dat;
    const char* problem;
  };
  const O none;
  for (const Case& c : {
           Case{"both flags", O("Игра"), O("{pfile}{name}"), none, none, "Игра", "Игра", ""},
           Case{"flags win over the file", O("Игра"), O("x"), none, O("name=Other\r\n"), "Игра",
                "Игра", ""},
           Case{"the file's name line", none, none, none, O("name=Тест\r\ndir_install=x\r\n"),
                "Тест", "Тест", ""},
           Case{"a UTF-8 file with a byte-order mark", none, none, none,
                O("\xEF\xBB\xBFname=Тест\r\n"), "Тест", "Тест", ""},
           Case{"a code page 1251 file", none, none, none, O("name=\xC8\xE3\xF0\xE0\n"), "Игра",
                "Игра", ""},
           Case{"the key in any letter case, the first line wins", none, none, none,
                O("dir_install=x\nNAME=First\nname=Second\n"), "First", "First", ""},
           Case{"lines end at CR alone", none, none, none, O("a=1\rname=Cr\r"), "Cr", "Cr", ""},
           Case{"a key with a space is not the name", none, none, none, O("name =Spaced\r\n"),
                "product", "product", ""},
           Case{"no name line: the folder's name", none, none, none, O("dir_install=x\r\n"),
                "product", "product", ""},
           Case{"--dat-name", O("Игра"), O("x"), O("game-1.0"), none, "Игра", "game-1.0", ""},
           Case{"characters file names cannot hold", O("A/B: \"C\" <D>|E?*\\F"), O("x"), none, none,
                "A/B: \"C\" <D>|E?*\\F", "A_B_ _C_ _D__E___F", ""},
           Case{"--dat-name replaced alike", O("N"), O("x"), O("a:b"), none, "N", "a_b", ""},
           Case{"no options at all", none, none, none, none, "", "", kNoOptions},
           Case{"--name alone", O("Игра"), none, none, none, "", "", kNoOptions},
           Case{"--dir-install alone", none, O("{pfile}x"), none, none, "", "", kNoOptions},
           Case{"an empty archive name", O("N"), O("x"), O(""), none, "N", "",
                "the archive's name is empty; give --dat-name"},
           Case{"a UTF-16 options file", none, none, none, O(std::string("\xFF\xFEn\0", 4)), "", "",
                "options.setup.txt: UTF-16 text (byte-order mark FF FE); the installer reads "
                "code page 1251 text and stops at its first NUL byte: save it as UTF-8 or "
                "code page 1251"},
       }) {
    // The last value is the folder's name, which the rows with an options file but no usable name
    // line expect back as both names.
    NameRequest request{c.name, c.dirInstall, c.datName, c.file, "product"};
    const ReleaseNames names = DecideNames(request);
    EXPECT_EQ(names.problem, c.problem) << c.what;
    // Names are compared only in accepted rows, so the "N" in the row with the empty archive name
    // is not checked.
    if (names.problem.empty()) {
      EXPECT_EQ(names.display, c.display) << c.what;
      EXPECT_EQ(names.dat, c.dat) << c.what;
    }
  }
}

TEST(ReleaseNames, AnEmptyNameFallsBackToTheArchiveName) {
  // The installer's caption is the archive's name when the options give none.
  const ReleaseNames names = DecideNames(NameRequest{std::nullopt, std::nullopt, std::string("pkg"),
                                                     std::string("name=\r\n"), "product"});
  EXPECT_EQ(names.problem, "");
  // The archive name given as a flag wins over the folder name "product", which is passed as well.
  EXPECT_EQ(names.display, "pkg");
  EXPECT_EQ(names.dat, "pkg");
}

}  // namespace
