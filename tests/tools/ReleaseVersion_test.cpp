/*
 * Checks that NormalVersion turns a typed version into plain dotted numbers, or returns an empty
 * version with one of two problem texts. Both fields are compared in every row.
 */
#include "tools/mkdat/ReleaseVersion.h"

#include <gtest/gtest.h>

namespace {

TEST(ReleaseVersion, NormalFormsAndRefusals) {
  const std::string kForm = "give X.Y.Z (numbers), e.g. 1.2.0 or v1.2.0";
  // Digits are limited as well as value: 65536 is one too large, and 000001 is refused for its
  // length although it is worth 1.
  const std::string kRange = "each part is at most 65535";
  struct Case {
    const char* text;
    const char* version;
    std::string problem;
  };
  // An accepted text has three or four parts, may begin with one v or V, and loses leading zeros:
  // 02.5.07 gives 2.5.7.
  for (const Case& c : {
           Case{"2.1.0", "2.1.0", ""},
           Case{"v2.1.0", "2.1.0", ""},
           Case{"V2.1.0.7", "2.1.0.7", ""},
           Case{"02.5.07", "2.5.7", ""},  // the resource compiler reads 07 as octal
           Case{"0.0.0", "0.0.0", ""},
           Case{"65535.65535.65535.65535", "65535.65535.65535.65535", ""},
           Case{"000001.2.3", "", kRange},  // six digits
           Case{"65536.0.0", "", kRange},
           Case{"1.2.99999", "", kRange},
           Case{"2.1", "", kForm},
           Case{"v2.1", "", kForm},
           Case{"1.2.3.4.5", "", kForm},
           Case{"2.1.0-rc1", "", kForm},
           Case{"w1.2.3", "", kForm},
           Case{"vv1.2.3", "", kForm},
           Case{"1..2", "", kForm},
           Case{"1.2.3.", "", kForm},
           Case{".1.2.3", "", kForm},
           Case{"", "", kForm},
           Case{"v", "", kForm},
           Case{" 1.2.3", "", kForm},
           Case{"1.2.3\n", "", kForm},
           Case{"+1.2.3", "", kForm},
       }) {
    const mkdat::VersionForm form = mkdat::NormalVersion(c.text);
    EXPECT_EQ(form.version, c.version) << c.text;
    EXPECT_EQ(form.problem, c.problem) << c.text;
  }
}

}  // namespace
