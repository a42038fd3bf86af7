// What a window or dialog procedure lets through: nothing. Every kind of error reaches the
// general error report, a Halt ends the message loop with its code.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/Application.h"
#include "rtl/Errors.h"
#include "tests/support/CaseName.h"

namespace {

struct EscapeCase {
  const char* label;
  std::function<int()> handler;
  // The handler's own value when it returns, or the -1 passed as fallback when it throws.
  int result;
  std::vector<std::string> reported;  // texts shown by the general error report
};

class CalledBySystemTest : public ::testing::TestWithParam<EscapeCase> {
 protected:
  void SetUp() override {
    // The reporter writes into this fixture through the captured this, so TearDown must take it
    // off before the fixture is destroyed.
    forms::Application.SetErrorReporter(
        [this](const std::string& text, const std::string&) { reported_.push_back(text); });
  }
  void TearDown() override { forms::Application.SetErrorReporter(nullptr); }
  std::vector<std::string> reported_;
};

TEST_P(CalledBySystemTest, ReportsAndReturnsTheFallback) {
  EXPECT_EQ(forms::CalledBySystem(-1, GetParam().handler), GetParam().result);
  // The whole list is compared, so a second report or a missing one fails too. The texts arrive
  // with their final dot: the exception says "bad", the report "bad.".
  EXPECT_EQ(reported_, GetParam().reported);
  // An ordinary error is reported and the message loop goes on; ending it is left to a Halt.
  EXPECT_FALSE(forms::Application.Terminated());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CalledBySystemTest,
    ::testing::Values(
        EscapeCase{"nothing thrown", [] { return 7; }, 7, {}},
        EscapeCase{"an error of the program",
                   []() -> int { throw rtl::EWriteError(rtl::kStreamWriteError); },
                   -1,
                   {"Stream write error."}},
        EscapeCase{
            "a standard error", []() -> int { throw std::runtime_error("bad"); }, -1, {"bad."}},
        EscapeCase{
            "an error of no standard kind", []() -> int { throw 42; }, -1, {"Unknown error."}}),
    test_names::CamelOf(&EscapeCase::label));

TEST(CalledBySystem, HaltEndsTheLoopWithItsExitCodeAndReportsNothing) {
  std::vector<std::string> reported;
  forms::Application.SetErrorReporter(
      [&](const std::string& text, const std::string&) { reported.push_back(text); });
  // The two numbers take different ways: the caller gets the fallback -1, while the 3 carried by
  // the exception becomes the application's exit code.
  EXPECT_EQ(forms::CalledBySystem(-1, []() -> int { throw forms::EHalt(3); }), -1);
  // The lambda refers to the local vector, so it is taken off before that vector goes out of
  // scope.
  forms::Application.SetErrorReporter(nullptr);
  EXPECT_TRUE(reported.empty());
  EXPECT_TRUE(forms::Application.Terminated());
  EXPECT_EQ(forms::Application.ExitCode(), 3);
}

}  // namespace
