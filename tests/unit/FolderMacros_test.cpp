/*
 * Checks how ExpandFolderMacros fills folder and name macros into a path template. The table
 * covers single templates, and the two tests after it pin down the order in which macros are
 * replaced, which shows when a value itself contains a macro.
 */
#include "util/FolderMacros.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/CaseName.h"

namespace {

// Folder values end in a backslash, so templates add none after a macro.
const uUtils::TFolderMacroValues kValues{"C:\\WINDOWS\\", "C:\\TEMP\\", "D:\\Distr\\",
                                         "C:\\WINDOWS\\system32\\", "\xC8\xE3\xF0\xE0"};  // Игра

struct MacroCase {
  std::string pattern;
  std::string expanded;
};

void PrintTo(const MacroCase& c, std::ostream* os) { *os << test_names::Plain(c.pattern); }

class FolderMacrosTest : public ::testing::TestWithParam<MacroCase> {};

TEST_P(FolderMacrosTest, Expands) {
  EXPECT_EQ(uUtils::ExpandFolderMacros(GetParam().pattern, kValues), GetParam().expanded);
}

// Matching is case-sensitive, unknown or unclosed macros stay as text, and paths are not
// normalised. An empty template gives the same folder as {cur}.
INSTANTIATE_TEST_SUITE_P(
    Templates, FolderMacrosTest,
    ::testing::Values(MacroCase{"{pfile}{name}", "C:\\Program Files\\\xC8\xE3\xF0\xE0"},
                      MacroCase{"{PFILE}x", "{PFILE}x"}, MacroCase{"", "D:\\Distr\\"},
                      MacroCase{"{sys}..\\x", "C:\\WINDOWS\\system32\\..\\x"},
                      MacroCase{"{cur}data", "D:\\Distr\\data"},
                      MacroCase{"{win}{temp}", "C:\\WINDOWS\\C:\\TEMP\\"},
                      MacroCase{"{name}\\{name}", "\xC8\xE3\xF0\xE0\\\xC8\xE3\xF0\xE0"},
                      MacroCase{"a\\\\b\\..", "a\\\\b\\.."}, MacroCase{"{win", "{win"}),
    test_names::PlainOf(&MacroCase::pattern));

TEST(FolderMacros, NameHoldingALaterMacroIsExpandedByIt) {
  uUtils::TFolderMacroValues values = kValues;
  values.DisplayName = "{pfile}App";
  EXPECT_EQ(uUtils::ExpandFolderMacros("{name}", values), "C:\\Program Files\\App");
}

// {win} has had its turn before {name} is filled in, so the inserted text is not scanned for it
// again.
TEST(FolderMacros, NameHoldingAnEarlierMacroStaysAsItIs) {
  uUtils::TFolderMacroValues values = kValues;
  values.DisplayName = "{win}App";
  EXPECT_EQ(uUtils::ExpandFolderMacros("{name}", values), "{win}App");
}

}  // namespace
