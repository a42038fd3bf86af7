/*
 * Checks the pure text side of the path helpers: expanding a relative name against a base, cutting
 * at a separator, adding or dropping a trailing backslash, and asking whether one path lies
 * beneath another. Three tables drive parameterized tests, where one struct holds a call's input
 * and its expected result, and a printer beside it makes a failed case readable. Apart from
 * GetExeDir, which asks for the running program's folder, the expected values are fixed texts, and
 * the paths in them need not exist.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/CaseName.h"
#include "util/uUtils.h"

namespace {

struct ExpandCase {
  const char* name;
  const char* base;
  const char* expected;
};

// Without this printer a failed case would be shown as raw bytes, here mere pointers.
// PrintToString adds quotes and escapes, so an empty name or base stays visible.
std::ostream& operator<<(std::ostream& os, const ExpandCase& c) {
  os << ::testing::PrintToString(std::string(c.name)) << " under "
     << ::testing::PrintToString(std::string(c.base));
  return os;
}

class ExpandRelativePathTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandRelativePathTest, GivesTheFullPath) {
  const ExpandCase& c = GetParam();
  EXPECT_EQ(uUtils::ExpandRelativePath(c.name, c.base), c.expected)
      << c.name << " under " << c.base;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpandRelativePathTest,
    ::testing::Values(
        ExpandCase{"..\\..\\lib\\x.dll", "C:\\A\\B\\C\\", "C:\\A\\lib\\x.dll"},
        ExpandCase{"sub/file.txt", "C:\\A", "C:\\A\\sub\\file.txt"},
        ExpandCase{"a\\..\\b.txt", "C:\\A\\", "C:\\b.txt"},
        ExpandCase{"..\\", "C:\\A\\", "C:\\A\\"}, ExpandCase{"a\\..\\", "C:\\A\\", "C:\\A\\a\\"},
        ExpandCase{"x\\..\\y\\..\\", "C:\\A\\", "C:\\y\\"}, ExpandCase{"..\\x", "D:\\", "D:\\x"},
        ExpandCase{"..\\..\\..\\x", "C:\\A\\", "C:\\x"},
        ExpandCase{"D:\\x.txt", "C:\\A\\", "D:\\x.txt"}, ExpandCase{"x.txt", "", "x.txt"},
        ExpandCase{"", "C:\\A\\", ""},
        // Forward slashes count as backslashes also in "../".
        ExpandCase{"../x/y.txt", "C:\\A\\B\\", "C:\\A\\x\\y.txt"},
        ExpandCase{"options.setup.txt", "D:\\Distr\\", "D:\\Distr\\options.setup.txt"}),
    [](const auto& info) { return test_names::Plain(info.param.name, info.param.base); });

// Here s is the text before the call; head and rest are the two parts expected after it, with the
// separator in neither.
struct SplitCase {
  const char* s;
  const char* sep;
  const char* head;
  const char* rest;
};

std::ostream& operator<<(std::ostream& os, const SplitCase& c) {
  os << ::testing::PrintToString(std::string(c.s)) << " at "
     << ::testing::PrintToString(std::string(c.sep));
  return os;
}

class SplitFirstTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitFirstTest, CutsAtTheFirstSeparator) {
  const SplitCase& c = GetParam();
  // SplitFirst changes its first argument to the rest, so it needs a copy that can be written to.
  std::string s = c.s;
  // A leftover value proves that head is overwritten even when the part before the separator is
  // empty.
  std::string head = "stale";
  uUtils::SplitFirst(s, c.sep, head);
  EXPECT_EQ(head, c.head);
  EXPECT_EQ(s, c.rest);
}

// Only the first separator cuts: "key=value=x" at "=" leaves "key" and "value=x". Without a
// separator the whole text becomes the head and the rest is empty, so a loop over the rest comes
// to an end. An empty rest does not tell whether a separator was found: "..\" at "..\" ends with
// both parts empty, as the empty text does.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitFirstTest,
    ::testing::Values(SplitCase{"a..\\b..\\c", "..\\", "a", "b..\\c"},
                      SplitCase{"abc", "..\\", "abc", ""}, SplitCase{"..\\", "..\\", "", ""},
                      SplitCase{"", "=", "", ""}, SplitCase{"key=value=x", "=", "key", "value=x"}),
    [](const auto& info) { return test_names::Plain(info.param.s, info.param.sep); });

TEST(Backslash, IncludeAddsExactlyOne) {
  EXPECT_EQ(uUtils::IncludeBackslash("C:\\A"), "C:\\A\\");
  EXPECT_EQ(uUtils::IncludeBackslash("C:\\A\\"), "C:\\A\\");
  // A bare drive gets its backslash too, which turns the drive's current folder into its root.
  EXPECT_EQ(uUtils::IncludeBackslash("C:"), "C:\\");
}

TEST(Backslash, ExcludeDropsOnlyATrailingOne) {
  EXPECT_EQ(uUtils::ExcludeBackslash("C:\\A\\"), "C:\\A");
  EXPECT_EQ(uUtils::ExcludeBackslash("C:\\A"), "C:\\A");
  // One call removes one backslash, so a doubled one leaves a single one behind.
  EXPECT_EQ(uUtils::ExcludeBackslash("C:\\A\\\\"), "C:\\A\\");
}

TEST(GetExeDir, EndsWithABackslashAndHoldsNoSlash) {
  const std::string dir = uUtils::GetExeDir();
  // Must stop the test here, since back() on an empty string is undefined.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '\\');
  EXPECT_EQ(dir.find('/'), std::string::npos);
}

// Holds the two answers expected for one pair of paths: inside at any depth, and directly, which
// allows no folder in between.
struct BeneathCase {
  std::string folder;
  std::string path;
  bool inside;
  bool directly;
};

void PrintTo(const BeneathCase& c, std::ostream* os) { *os << c.path << " in " << c.folder; }

class IsPathBeneathTest : public ::testing::TestWithParam<BeneathCase> {};

TEST_P(IsPathBeneathTest, OnlyStrictlyInsideInAnyLetterCase) {
  const BeneathCase& c = GetParam();
  EXPECT_EQ(uUtils::IsPathBeneath(c.folder, c.path), c.inside);
  // The third argument narrows the question to direct children: bin\game.exe is inside
  // C:\Games\App but not directly in it.
  EXPECT_EQ(uUtils::IsPathBeneath(c.folder, c.path, true), c.directly);
}

// The folder may come with or without its trailing backslash, and letter case does not count. The
// folder itself is not beneath itself, even when written with a backslash at the end. AppX\file
// guards against a bare prefix comparison: "C:\Games\App" begins that path too, but no separator
// follows it. An empty folder or path gives false. The tests are named by index, so a row put in
// the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Paths, IsPathBeneathTest,
    ::testing::Values(BeneathCase{"C:\\Games\\App", "C:\\Games\\App\\bin\\game.exe", true, false},
                      BeneathCase{"C:\\Games\\App\\", "C:\\Games\\App\\x", true, true},
                      BeneathCase{"C:\\Games\\App", "c:\\games\\app\\X", true, true},
                      BeneathCase{"\\\\?\\C:\\Games", "\\\\?\\C:\\Games\\App", true, true},
                      BeneathCase{"C:\\", "C:\\a", true, true},
                      BeneathCase{"C:\\Games\\App", "C:\\Games\\App", false, false},
                      BeneathCase{"C:\\Games\\App", "C:\\Games\\App\\", false, false},
                      BeneathCase{"C:\\Games\\App", "C:\\Games\\AppX\\file", false, false},
                      BeneathCase{"C:\\Games\\App", "C:\\Games\\evil.txt", false, false},
                      BeneathCase{"C:\\Games\\App", "D:\\Games\\App\\x", false, false},
                      BeneathCase{"", "C:\\x", false, false},
                      BeneathCase{"C:\\Games\\App", "", false, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
