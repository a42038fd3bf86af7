#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <string>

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

// The system's own converter from code page 1251 to UTF-8, for one byte: the yardstick our
// table is held against. Empty when the system has no character for the byte.
std::string SystemUtf8Of(char byte) {
#ifdef _WIN32
  wchar_t wide[2] = {};
  if (MultiByteToWideChar(1251, MB_ERR_INVALID_CHARS, &byte, 1, wide, 2) != 1) return "";
  char utf8[8] = {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, 1, utf8, sizeof utf8, nullptr, nullptr);
  return std::string(utf8, static_cast<size_t>(n > 0 ? n : 0));
#else
  const iconv_t cd = iconv_open("UTF-8", "CP1251");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char utf8[8] = {};
  char* in = &byte;
  char* out = utf8;
  size_t inLeft = 1, outLeft = sizeof utf8;
  const bool ok = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  return ok ? std::string(utf8, sizeof utf8 - outLeft) : "";
#endif
}

// Every byte that code page 1251 assigns (all but 0x00, which ends no text here, and 0x98)
// becomes the system's character for it and comes back as the same byte, one by one and all
// in one text; the unassigned 0x98 becomes U+FFFD, which has no way back.
TEST(Cp1251, EveryAssignedByteSurvivesTheRoundTripBothWays) {
  std::string all;
  for (int b = 1; b <= 0xFF; ++b) {
    if (b == 0x98) continue;
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
    const std::string ansi(1, static_cast<char>(b));
    const std::string utf8 = rtl::Cp1251ToUtf8(ansi);
    EXPECT_EQ(utf8, SystemUtf8Of(ansi[0]));
    std::string back;
    EXPECT_TRUE(rtl::Utf8ToCp1251(utf8, back));
    EXPECT_EQ(back, ansi);
    all += ansi;
  }
  const std::string allUtf8 = rtl::Cp1251ToUtf8(all);
  std::string back;
  EXPECT_TRUE(rtl::Utf8ToCp1251(allUtf8, back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(rtl::Cp1251ToUtf8(back), allUtf8);
  EXPECT_EQ(Cp1251("їЇяЯ№€Ђ"), "\xBF\xAF\xFF\xDF\xB9\x88\x80");  // the ends of the table's runs

  EXPECT_EQ(rtl::Cp1251ToUtf8("\x98"), "\xEF\xBF\xBD");
  EXPECT_FALSE(rtl::Utf8ToCp1251("\xEF\xBF\xBD", back));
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
