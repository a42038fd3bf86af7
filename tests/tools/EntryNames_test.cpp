#include "tools/mkdat/EntryNames.h"

#include <gtest/gtest.h>

namespace {

struct PartCase {
  std::string part;
  bool storable;
};

void PrintTo(const PartCase& c, std::ostream* os) { *os << c.part; }

class PartRules : public ::testing::TestWithParam<PartCase> {};

TEST_P(PartRules, AcceptOnlyWhatWindowsNamesHold) {
  EXPECT_EQ(mkdat::ProblemWithPart(GetParam().part).empty(), GetParam().storable)
      << GetParam().part;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PartRules,
    ::testing::Values(PartCase{"game.exe", true}, PartCase{"a b.txt", true},
                      PartCase{"\xCF\xF0\xEE\xF7\xF2\xE8.txt", true},  // Прочти.txt
                      PartCase{"a\\b", false}, PartCase{"a/b", false}, PartCase{"tab\there", false},
                      PartCase{"x:y", false}, PartCase{"a*", false}, PartCase{"a?", false},
                      PartCase{"\"q\"", false}, PartCase{"<a>", false}, PartCase{"a|b", false}));

TEST(EntryNameRules, AllowAtMost255Bytes) {
  EXPECT_EQ(mkdat::ProblemWithEntryName(std::string(255, 'a')), "");
  EXPECT_EQ(mkdat::ProblemWithEntryName(std::string(256, 'a')),
            "the stored name is 256 bytes long; the archive format allows 255");
}

TEST(EntryNameRules, RefuseWhatTheInstallerWouldSkip) {
  for (const char* name : {"CON", "docs\\nul.txt", "dir.\\x", "x ", "a\\..\\b"})
    EXPECT_NE(mkdat::ProblemWithEntryName(name), "") << name;
  EXPECT_EQ(mkdat::ProblemWithEntryName("bin\\game.exe"), "");
}

TEST(Printable, ShowsCodePage1251AsUtf8AndEscapesControls) {
  EXPECT_EQ(mkdat::Printable("\xC8\xE3\xF0\xE0\\a\nb\r\t\x01\x7F"),
            "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0\\a\\nb\\r\\t\\x01\\x7F");
}

}  // namespace
