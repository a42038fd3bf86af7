/*
 * Pins down which names mkdat accepts for an archive and the exact text it gives when it refuses
 * one. ProblemWithPart judges one path component and ProblemWithEntryName a whole name split at
 * backslashes; both return an empty string when nothing is wrong, as WhyNotCp1251 does for UTF-8
 * input. Printable goes the other way, from code page 1251 bytes to UTF-8.
 */
#include "tools/mkdat/EntryNames.h"

#include <gtest/gtest.h>

#include "tests/support/CaseName.h"

namespace {

struct PartCase {
  std::string part;
  bool storable;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in PartCase's namespace.
void PrintTo(const PartCase& c, std::ostream* os) { *os << c.part; }

class PartRules : public ::testing::TestWithParam<PartCase> {};

TEST_P(PartRules, AcceptOnlyWhatWindowsNamesHold) {
  EXPECT_EQ(mkdat::ProblemWithPart(GetParam().part).empty(), GetParam().storable)
      << GetParam().part;
}

// A backslash is refused here though entry names may hold it, because a part is what lies between
// two backslashes.
INSTANTIATE_TEST_SUITE_P(
    Table, PartRules,
    ::testing::Values(PartCase{"game.exe", true}, PartCase{"a b.txt", true},
                      PartCase{"\xCF\xF0\xEE\xF7\xF2\xE8.txt", true},  // Прочти.txt
                      PartCase{"a\\b", false}, PartCase{"a/b", false}, PartCase{"tab\there", false},
                      PartCase{"x:y", false}, PartCase{"a*", false}, PartCase{"a?", false},
                      PartCase{"\"q\"", false}, PartCase{"<a>", false}, PartCase{"a|b", false}),
    test_names::PlainOf(&PartCase::part));

TEST(EntryNameRules, AllowAtMost255Bytes) {
  EXPECT_EQ(mkdat::ProblemWithEntryName(std::string(255, 'a')), "");
  EXPECT_EQ(mkdat::ProblemWithEntryName(std::string(256, 'a')),
            "the stored name is 256 bytes long; the archive format allows 255");
}

TEST(EntryNameRules, RefuseWhatTheInstallerWouldSkip) {
  // Every part counts, not just the last: "dir.\x" fails on its first part, and "docs\nul.txt" is
  // a device name in spite of its extension.
  for (const char* name : {"CON", "docs\\nul.txt", "dir.\\x", "x ", "a\\..\\b"})
    EXPECT_NE(mkdat::ProblemWithEntryName(name), "") << name;
  EXPECT_EQ(mkdat::ProblemWithEntryName("bin\\game.exe"), "");
}

struct MessageCase {
  std::string name;
  std::string says;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class NameMessages : public ::testing::TestWithParam<MessageCase> {};

// The message names the rule and the character or part that breaks it, one line always.
TEST_P(NameMessages, NameTheRuleBroken) {
  const std::string& name = GetParam().name;
  // ProblemWithPart would object to the backslash itself, so a name holding one goes straight to
  // ProblemWithEntryName. "CON" has none, and gets there only if the part check finds nothing.
  std::string problem = name.find('\\') == std::string::npos ? mkdat::ProblemWithPart(name) : "";
  if (problem.empty()) problem = mkdat::ProblemWithEntryName(name);
  EXPECT_EQ(problem, GetParam().says);
}

// The literal after \x01 is split because "b" is a hex digit and would join the escape. In "lpt1
// .txt" the extension and then the space are disregarded before the device name is compared.
INSTANTIATE_TEST_SUITE_P(
    Table, NameMessages,
    ::testing::Values(
        MessageCase{"a:b", "character ':': Windows names cannot hold any of : * ? \" < > |"},
        MessageCase{"a|b", "character '|': Windows names cannot hold any of : * ? \" < > |"},
        MessageCase{"a\nb", "control character \\n: Windows names cannot hold one"},
        MessageCase{"a\x01"
                    "b",
                    "control character \\x01: Windows names cannot hold one"},
        MessageCase{"a/b", "character '/' separates folders in archive names"},
        MessageCase{"CON",
                    "the installer would not write this name: reserved device name CON in "
                    "part \"CON\""},
        MessageCase{"docs\\aux.c",
                    "the installer would not write this name: reserved device "
                    "name AUX in part \"aux.c\""},
        MessageCase{"lpt1 .txt",
                    "the installer would not write this name: reserved device name "
                    "LPT1 in part \"lpt1 .txt\""},
        MessageCase{"dir.\\x",
                    "the installer would not write this name: part \"dir.\" ending "
                    "in a dot"},
        MessageCase{"x ", "the installer would not write this name: part \"x \" ending in a space"},
        MessageCase{"a\\..\\b",
                    "the installer would not write this name: part \"..\" (it "
                    "leads out of the install folder)"}),
    test_names::PlainOf(&MessageCase::name));

TEST(WhyNotCp1251, NamesTheFirstCharacterWithoutAForm) {
  EXPECT_EQ(mkdat::WhyNotCp1251("Caf\xC3\xA9"),
            "character U+00E9 '\xC3\xA9' has no code page 1251 form");
  EXPECT_EQ(mkdat::WhyNotCp1251("\xD0\x98 \xF0\x9F\x8E\xAE"),  // "И 🎮"
            "character U+1F3AE '\xF0\x9F\x8E\xAE' has no code page 1251 form");
  // Positions count bytes from zero, so "ab" fills 0 and 1. 0xC0 cannot start a valid UTF-8
  // sequence.
  EXPECT_EQ(mkdat::WhyNotCp1251("ab\xC0\xAF"), "byte 0xC0 at position 2 is not UTF-8");
  EXPECT_EQ(mkdat::WhyNotCp1251("\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0"), "");
}

TEST(Printable, ShowsCodePage1251AsUtf8AndEscapesControls) {
  // The backslash before "a" comes out single, so the escaped text cannot be turned back into the
  // original bytes without ambiguity.
  EXPECT_EQ(mkdat::Printable("\xC8\xE3\xF0\xE0\\a\nb\r\t\x01\x7F"),
            "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0\\a\\nb\\r\\t\\x01\\x7F");
}

}  // namespace
