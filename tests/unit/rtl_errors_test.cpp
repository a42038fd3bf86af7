/*
 * Checks the error texts and exception kinds of the rtl layer, then the test helpers that other
 * tests use to check such errors. The helpers are tested both ways: they must report a failure
 * when the expected error does not come, and hand back the error when it does. For the first,
 * gtest's EXPECT_NONFATAL_FAILURE catches the failure the helper reports and turns it into a pass
 * if its text fits.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "rtl/Errors.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using testing_support::ExpectThrows;
using testing_support::ExpectThrowsWithMessage;

// The placeholder may be for text or for a number, as with -3. A format without one comes back
// unchanged and the value is dropped.
TEST(FormatText, ReplacesTheFirstPlaceholderOnly) {
  EXPECT_EQ(rtl::FormatText(rtl::kCannotOpenFile, "C:\\a.txt"), "Cannot open file C:\\a.txt");
  EXPECT_EQ(rtl::FormatText("%s and %s", "x"), "x and %s");
  EXPECT_EQ(rtl::FormatText(rtl::kListIndexOutOfBounds, -3), "List index out of bounds (-3)");
  EXPECT_EQ(rtl::FormatText("no placeholder", "x"), "no placeholder");
}

TEST(Errors, EachThrowCarriesItsKindAndText) {
  EXPECT_THROW(rtl::ThrowReadError(), rtl::EReadError);
  EXPECT_THROW(rtl::ThrowWriteError(), rtl::EWriteError);
  EXPECT_THROW(rtl::ThrowOutOfMemory(), rtl::EOutOfMemory);
  ExpectThrowsWithMessage<rtl::EListError>([] { rtl::ThrowListIndexError(7); },
                                           "List index out of bounds (7)");
  // Code that knows only std::exception must get the same text through what().
  EXPECT_STREQ(rtl::EListError("List index out of bounds (7)").what(),
               "List index out of bounds (7)");
}

// The helpers the tests check errors with fail where they must, and hand back what they caught.
TEST(ExpectThrows, FailsOnNothingThrownOrAnErrorOfAnotherKindOrAnotherMessage) {
  // The second argument need only occur somewhere in the failure's text.
  EXPECT_NONFATAL_FAILURE(ExpectThrows<rtl::EReadError>([] {}), "threw nothing");
  EXPECT_NONFATAL_FAILURE(ExpectThrows<rtl::EReadError>([] { rtl::ThrowWriteError(); }),
                          "another kind");
  EXPECT_NONFATAL_FAILURE(ExpectThrowsWithMessage<rtl::Exception>([] {}, "x"),
                          "threw nothing; expected \"x\"");
  EXPECT_NONFATAL_FAILURE(
      ExpectThrowsWithMessage<rtl::Exception>([] { throw std::runtime_error("y"); }, "x"),
      "another kind");
  // The kind is right here and only the message differs, "y" in place of "x".
  EXPECT_NONFATAL_FAILURE(
      ExpectThrowsWithMessage<rtl::Exception>([] { throw rtl::Exception("y"); }, "x"), "is not");
}

TEST(ExpectThrows, ReturnsTheErrorCaught) {
  // The list error is caught as its base class, and its message must survive that.
  const auto caught = ExpectThrows<rtl::Exception>([] { throw rtl::EListError("seven"); });
  ASSERT_TRUE(caught);
  EXPECT_EQ(caught->Message(), "seven");
  // With Holds a part of the message is enough: "b" occurs in "a b". The whole message is
  // returned, not the part searched for.
  EXPECT_EQ(ExpectThrowsWithMessage<rtl::Exception>([] { throw rtl::Exception("a b"); }, "b",
                                                    testing_support::MessageMatch::Holds),
            "a b");
}

}  // namespace
