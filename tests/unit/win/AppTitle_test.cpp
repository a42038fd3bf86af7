/*
 * Checks the title derived from a program's path against a table of paths and expected titles. The
 * rows agree on one rule: the title runs from after the last backslash to the first dot that
 * follows, its first letter is kept as written and the rest is put in lower case. So MY.SETUP.EXE
 * gives My, a dot in a folder name cuts nothing, and a name that starts with its dot gives an
 * empty title.
 */
#include "forms/AppTitle.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/CaseName.h"

namespace {

struct TitleCase {
  std::string programPath;
  std::string title;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TitleCase.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << test_names::Plain(c.programPath); }

class AppTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(AppTitleTest, DerivesTitleFromProgramName) {
  EXPECT_EQ(forms::TitleFromProgramPath(GetParam().programPath), GetParam().title);
}

// Parameter names must be unique within a suite and come from the path, so two rows cannot share
// one.
INSTANTIATE_TEST_SUITE_P(
    Names, AppTitleTest,
    ::testing::Values(TitleCase{"C:\\Distr\\SETUP.EXE", "Setup"}, TitleCase{"MY.SETUP.EXE", "My"},
                      TitleCase{"D:\\a.b\\INSTALL", "Install"},
                      TitleCase{"C:\\x\\setup.exe", "setup"}, TitleCase{"C:\\x\\GAME", "Game"},
                      TitleCase{"C:\\x\\.EXE", ""}, TitleCase{"C:\\x\\S.EXE", "S"},
                      TitleCase{"", ""},
                      // The ANSI (1251) name "УСТАНОВКА.EXE" gives "Установка", not a reading
                      // of its bytes as OEM (866) text.
                      TitleCase{"C:\\\xD3\xD1\xD2\xC0\xCD\xCE\xC2\xCA\xC0.EXE",
                                "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0"}),
    test_names::PlainOf(&TitleCase::programPath));

}  // namespace
