#include <gtest/gtest.h>

#include "rtl/TextRoutines.h"
#include "tests/support/CaseName.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using testing_support::Cp1251;

TEST(AnsiLowerCase, LowersLatinAndCyrillicIncludingYo) {
  EXPECT_EQ(rtl::AnsiLowerCase("Options.Setup.TXT"), "options.setup.txt");
  EXPECT_EQ(rtl::AnsiLowerCase(Cp1251("ИГРА Ёлка АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")),
            Cp1251("игра ёлка абвгдежзийклмнопрстуфхцчшщъыьэюя"));
  EXPECT_EQ(rtl::AnsiLowerCase(Cp1251("уже строчные 123 {}\\")), Cp1251("уже строчные 123 {}\\"));
  EXPECT_EQ(rtl::AnsiLowerCase(std::string("A\0B", 3)), std::string("a\0b", 3));
}

TEST(AnsiSameText, IgnoresCaseOnly) {
  EXPECT_TRUE(rtl::AnsiSameText(Cp1251("Имя"), Cp1251("иМЯ")));
  EXPECT_TRUE(rtl::AnsiSameText("NAME", "name"));
  EXPECT_FALSE(rtl::AnsiSameText("name ", "name"));
  EXPECT_FALSE(rtl::AnsiSameText(Cp1251("е"), Cp1251("ё")));
}

struct ReplaceCase {
  const char* s;
  const char* from;
  const char* to;
  const char* expected;
};

std::ostream& operator<<(std::ostream& os, const ReplaceCase& c) {
  // Every text quoted: a bare trailing backslash would run into whatever follows it.
  os << ::testing::PrintToString(std::string(c.s)) << " "
     << ::testing::PrintToString(std::string(c.from)) << " -> "
     << ::testing::PrintToString(std::string(c.to));
  return os;
}

class StringReplaceAllTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(StringReplaceAllTest, ReplacesEveryOccurrenceLeftToRight) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(rtl::StringReplaceAll(c.s, c.from, c.to), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StringReplaceAllTest,
    ::testing::Values(ReplaceCase{"{pfile}{name}", "{name}", "X", "{pfile}X"},
                      ReplaceCase{"a/b/c", "/", "\\", "a\\b\\c"},
                      ReplaceCase{"aaa", "a", "aa", "aaaaaa"},  // inserted text not rescanned
                      ReplaceCase{"aaaa", "aa", "b", "bb"}, ReplaceCase{"abc", "", "x", "abc"},
                      ReplaceCase{"", "a", "b", ""}),
    [](const auto& info) {
      return test_names::Plain(info.param.s, info.param.from, info.param.to);
    });

TEST(Cp1251, RoundTripsThroughUtf8) {
  const std::string ansi = Cp1251("Установка  программы: ё, Ё, №");
  EXPECT_EQ(ansi.size(), 29u);
  EXPECT_EQ(rtl::Cp1251ToUtf8(ansi), "Установка  программы: ё, Ё, №");
  EXPECT_EQ(Cp1251("Игра"), "\xC8\xE3\xF0\xE0");
}

TEST(Cp1251, RefusesCharactersWithoutACodePage1251Form) {
  std::string out;
  EXPECT_FALSE(rtl::Utf8ToCp1251("日本", out));
  EXPECT_FALSE(rtl::Utf8ToCp1251("\xFF\xFE", out));  // not UTF-8
  EXPECT_FALSE(
      rtl::Utf8ToCp1251("a\xC0\xAF"
                        "b",
                        out));                           // overlong "/"
  EXPECT_FALSE(rtl::Utf8ToCp1251("\xE0\x80\xAF", out));  // overlong "/", three bytes
  EXPECT_FALSE(rtl::Utf8ToCp1251("\xED\xA0\x80", out));  // a UTF-16 surrogate
  EXPECT_FALSE(rtl::Utf8ToCp1251("\xD0", out));          // cut short
}

}  // namespace
