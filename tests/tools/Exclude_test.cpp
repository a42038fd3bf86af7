// --exclude: the glob itself, and the scan that leaves out what it matches.
#include "tools/mkdat/Exclude.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include "tests/support/CaseName.h"

#include "tests/tools/TempTree.h"
#include "tools/mkdat/SourceTree.h"

using mkdat::ExcludeList;
using mkdat::GlobMatches;
using mkdat_test::TempTree;

namespace {

struct GlobCase {
  const char* pattern;
  const char* text;
  bool matches;
};

// Shows a failing case as "pattern ~ text" in GoogleTest's output.
void PrintTo(const GlobCase& c, std::ostream* os) { *os << c.pattern << " ~ " << c.text; }

class Glob : public ::testing::TestWithParam<GlobCase> {};

TEST_P(Glob, MatchesAsTheShellDoes) {
  EXPECT_EQ(GlobMatches(GetParam().pattern, GetParam().text), GetParam().matches);
}

// The pattern has to cover the whole text, which is why "*.o" fails on "main.o.txt". In "aXbYbZc"
// the stars of "a*b*c" can take "X" and "YbZ"; without the final "c" no split works. A "]" right
// after the opening bracket is a member of the set, and a bracket that is never closed stands for
// itself.
INSTANTIATE_TEST_SUITE_P(
    Table, Glob,
    ::testing::Values(GlobCase{"*.o", "main.o", true}, GlobCase{"*.o", "main.c", false},
                      GlobCase{"*.o", "main.o.txt", false}, GlobCase{"*", "", true},
                      GlobCase{"?", "", false}, GlobCase{"a?c", "abc", true},
                      GlobCase{"a?c", "ac", false}, GlobCase{"a*b*c", "aXbYbZc", true},
                      GlobCase{"a*b*c", "aXbYbZ", false},
                      GlobCase{"*", "docs/man", true},  // "*" also matches "/"
                      GlobCase{"docs/*.gz", "docs/sub/x.gz", true}, GlobCase{"[abc]x", "bx", true},
                      GlobCase{"[abc]x", "dx", false}, GlobCase{"[!abc]x", "dx", true},
                      GlobCase{"[^abc]x", "ax", false}, GlobCase{"[a-c]", "b", true},
                      GlobCase{"[a-c]", "d", false}, GlobCase{"[]]", "]", true},
                      // A "-" just before "]" is itself, not a range.
                      GlobCase{"[a-]", "-", true}, GlobCase{"[a-]", "a", true},
                      GlobCase{"[a-]", "b", false}, GlobCase{"[!a-]", "-", false},
                      GlobCase{"[a", "[a", true}, GlobCase{"\\*", "*", true},
                      GlobCase{"\\*", "a", false},
                      GlobCase{"Makefile", "makefile", false},  // case-sensitive, as tar
                      GlobCase{"?.txt", "ж.txt", true},         // one UTF-8 character
                      GlobCase{"[жз].txt", "з.txt", true}, GlobCase{"*:*", "ls.1:x", true}),
    [](const auto& info) { return test_names::Plain(info.param.pattern, info.param.text); });

TEST(ExcludeList, MatchesTheNameOrThePathFromTheRoot) {
  // A pattern is tried against the bare name and against the path from the root. ".git" therefore
  // matches at any depth, while "docs/old" matches neither "old" nor "src/old".
  const ExcludeList list({"*.bak", "docs/old", ".git"});
  EXPECT_TRUE(list.Excludes("a.bak", "deep/down/a.bak"));
  EXPECT_TRUE(list.Excludes("old", "docs/old"));
  EXPECT_FALSE(list.Excludes("old", "src/old"));
  EXPECT_TRUE(list.Excludes(".git", "sub/.git"));
  EXPECT_FALSE(list.Excludes("main.c", "main.c"));
}

TEST(ExcludeScan, LeavesOutMatchesAndDoesNotEnterExcludedFolders) {
  TempTree t;
  t.Write("keep.txt", "k");
  t.Write("a.bak", "b");
  t.Write("docs/readme.txt", "r");
  t.Write("docs/old/x.txt", "o");
  t.Write("src/old/y.txt", "y");
  // What would be errors if the folders holding them were entered: a name Windows cannot
  // hold and a FIFO.
  t.Write(".git/objects/a:b", "x");
  t.MakeFolder("man/man1");
  // Asserted, since without the FIFO the test could pass without showing that the folder "man" was
  // left unentered.
  ASSERT_EQ(::mkfifo(t.Path("man/man1/pipe").c_str(), 0600), 0);
  t.Write("man/man1/ls.1:gz", "x");

  mkdat::ScanOptions options;
  // "man" excludes a folder whose contents are two levels down, so nothing below it matches a
  // pattern by its own name.
  options.excludes = ExcludeList({"*.bak", "docs/old", ".git", "man"});
  const mkdat::SourceTree tree = mkdat::ScanSourceTree(t.Root().string(), options);
  EXPECT_TRUE(tree.errors.empty()) << ::testing::PrintToString(tree.errors);
  std::vector<std::string> names;
  for (const auto& f : tree.files) names.push_back(f.storedName);
  // The comparison includes order, so the scan has to return files in a fixed order whatever the
  // file system lists first. Stored names use backslashes, though the excludes are written with
  // "/".
  EXPECT_EQ(names, (std::vector<std::string>{"docs\\readme.txt", "keep.txt", "src\\old\\y.txt"}));
  // An excluded folder counts once, however much it holds: a.bak, docs/old, .git and man make
  // four.
  EXPECT_EQ(tree.excluded, 4u);
}

}  // namespace
