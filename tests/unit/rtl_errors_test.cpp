#include <gtest/gtest.h>

#include "rtl/Errors.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using testing_support::ExpectThrowsWithMessage;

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
  EXPECT_STREQ(rtl::EListError("List index out of bounds (7)").what(),
               "List index out of bounds (7)");
}

}  // namespace
