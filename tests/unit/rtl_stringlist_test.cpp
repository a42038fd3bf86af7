/*
 * Runs two tables of cases over the string list, one for how SetText cuts text into lines and one
 * for how Values looks up a key, and checks the index bounds apart from them. The stream operators
 * let gtest print a failing case readably, with control characters escaped. Test names are built
 * from the case texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/Errors.h"
#include "rtl/StringList.h"
#include "rtl/TextRoutines.h"
#include "tests/support/CaseName.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using testing_support::Cp1251;
using testing_support::ExpectThrowsWithMessage;

using Lines = std::vector<std::string>;

struct SplitCase {
  std::string text;
  Lines lines;
};

std::ostream& operator<<(std::ostream& os, const SplitCase& c) {
  os << ::testing::PrintToString(c.text);
  return os;
}

class SetTextTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SetTextTest, SplitsIntoLines) {
  rtl::TStringList list;
  // A line already present shows that SetText replaces the content instead of adding to it.
  list.Add("stale");
  list.SetText(GetParam().text);
  EXPECT_EQ(list.Items(), GetParam().lines);
}

// CR LF counts as one break, but LF CR as two, hence the empty line in "a\n\rb". A final break
// adds no line after it, so "a\n\n" gives two lines, not three. A zero byte ends the text, which
// is why those cases pass their length.
INSTANTIATE_TEST_SUITE_P(
    Table, SetTextTest,
    ::testing::Values(SplitCase{"a\r\nb\r\n", {"a", "b"}}, SplitCase{"a\n\rb", {"a", "", "b"}},
                      SplitCase{"a\rb\nc", {"a", "b", "c"}}, SplitCase{"a", {"a"}},
                      SplitCase{"", {}}, SplitCase{"\r\n", {""}}, SplitCase{"a\n\n", {"a", ""}},
                      SplitCase{"\n\nx", {"", "", "x"}}, SplitCase{"a\r\r\nb", {"a", "", "b"}},
                      SplitCase{std::string("one\r\ntw\0o\r\nthree", 16), {"one", "tw"}},
                      SplitCase{std::string("\0abc", 4), {}},
                      SplitCase{" x = y \r\n", {" x = y "}}),
    test_names::PlainOf(&SplitCase::text));

TEST(StringList, IndexOutsideTheListIsAListError) {
  rtl::TStringList list;
  list.SetText("a\nb");
  EXPECT_EQ(list[1], "b");
  EXPECT_EQ(list.Count(), 2);
  ExpectThrowsWithMessage<rtl::EListError>([&] { (void)list[2]; }, "List index out of bounds (2)");
  EXPECT_THROW((void)list[-1], rtl::EListError);
}

struct ValueCase {
  std::string text;
  std::string key;
  std::string value;
};

std::ostream& operator<<(std::ostream& os, const ValueCase& c) {
  os << ::testing::PrintToString(c.key) << " in " << ::testing::PrintToString(c.text);
  return os;
}

class ValuesTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValuesTest, FindsTheFirstLineWithTheKey) {
  rtl::TStringList list;
  list.SetText(GetParam().text);
  EXPECT_EQ(list.Values(GetParam().key), GetParam().value);
}

// The value is all that follows the first "=", untrimmed, so "a=b" comes back whole. Keys match
// without regard to case, Cyrillic included, and a key not found gives an empty string.
INSTANTIATE_TEST_SUITE_P(
    Table, ValuesTest,
    ::testing::Values(ValueCase{Cp1251("NAME=Игра\r\n"), "name", Cp1251("Игра")},
                      ValueCase{"name = x", "name",
                                ""},  // the key is the text before "=", spaces included
                      ValueCase{"name = x", "name ", " x"},
                      ValueCase{"name=first\r\nname=second", "name", "first"},
                      ValueCase{"name\r\nname=x", "name", "x"},  // a line without "=" never matches
                      ValueCase{"dir_install=a=b", "dir_install", "a=b"},
                      ValueCase{"other=1", "name", ""}, ValueCase{"=v", "", "v"},
                      ValueCase{Cp1251("ИМЯ=1"), Cp1251("имя"), "1"}),
    [](const auto& info) { return test_names::Plain(info.param.key, info.param.text); });

}  // namespace
