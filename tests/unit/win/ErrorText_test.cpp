/*
 * Checks the two steps that turn an exception into a text for the user: ErrorMessage picks the
 * message, WithFinalDot ends it with a full stop. The second goes by the code of the last
 * character alone and leaves an empty text empty.
 */
#include "forms/ErrorText.h"

#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

#include "rtl/Errors.h"
#include "tests/support/CaseName.h"

namespace {

struct DotCase {
  std::string text;
  std::string shown;
};

void PrintTo(const DotCase& c, std::ostream* os) { *os << test_names::Plain(c.text); }

class DotRuleTest : public ::testing::TestWithParam<DotCase> {};

TEST_P(DotRuleTest, AppendsDotAfterCharactersAboveDot) {
  EXPECT_EQ(forms::WithFinalDot(GetParam().text), GetParam().shown);
}

// The limit is the dot's own code, 46. A comma (44), a hyphen (45) and a line feed (10) lie below
// it and add nothing, while a slash (47), a digit, a colon or a question mark (63) gets a dot.
INSTANTIATE_TEST_SUITE_P(
    Texts, DotRuleTest,
    ::testing::Values(DotCase{"", ""}, DotCase{"Stream write error", "Stream write error."},
                      DotCase{"done.", "done."}, DotCase{"stop!", "stop!"}, DotCase{"a,", "a,"},
                      DotCase{"a-", "a-"}, DotCase{"(a)", "(a)"}, DotCase{"a ", "a "},
                      DotCase{"a\r\n", "a\r\n"}, DotCase{"why?", "why?."}, DotCase{"key:", "key:."},
                      DotCase{"code 7", "code 7."}, DotCase{"a/", "a/."},
                      // A Cyrillic letter's code is above 127: as unsigned it gets the dot.
                      DotCase{"\xC8\xE3\xF0\xE0", "\xC8\xE3\xF0\xE0."}),
    test_names::PlainOf(&DotCase::text));

// The messages come without a final dot here. Running out of memory has a fixed text, because
// what() of std::bad_alloc differs between libraries.
TEST(ErrorMessage, TakesOwnTextOutOfMemoryAndWhat) {
  EXPECT_EQ(forms::ErrorMessage(rtl::EFCreateError("Cannot create file C:\\x")),
            "Cannot create file C:\\x");
  EXPECT_EQ(forms::ErrorMessage(std::bad_alloc()), "Out of memory");
  EXPECT_EQ(forms::ErrorMessage(std::runtime_error("boom")), "boom");
}

}  // namespace
