/*
 * Checks whether a target path lies inside an installation folder. The rows show that dot parts
 * are resolved before the comparison, that letter case does not count, and that the root may come
 * with or without its final backslash. The root itself and an empty target count as outside, and a
 * path too long to resolve has a result of its own.
 */
#include "installer/InstallTarget.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/CaseName.h"

namespace {

struct TargetCase {
  std::string target;
  std::string root;
  installer::TargetPlace place;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << test_names::Plain(c.target); }

constexpr auto kInside = installer::TargetPlace::Inside;
constexpr auto kOutside = installer::TargetPlace::Outside;

class InstallTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(InstallTargetTest, ResolvesAndCompares) {
  // The test's name is made from the target alone, so a failure prints the root as well.
  EXPECT_EQ(installer::PlaceTarget(GetParam().target, GetParam().root), GetParam().place)
      << GetParam().target << " under " << GetParam().root;
}

// Worked rows: App\a\..\b resolves to App\b and is inside, App\..\evil.txt resolves to
// C:\Games\evil.txt and is outside. AppX begins with the same letters as App but is another
// folder, so a bare prefix comparison would fail here. The 300 letters of the last row exceed
// MAX_PATH (260).
INSTANTIATE_TEST_SUITE_P(
    Paths, InstallTargetTest,
    ::testing::Values(TargetCase{"C:\\Games\\App\\bin\\game.exe", "C:\\Games\\App\\", kInside},
                      TargetCase{"C:\\Games\\App\\x", "C:\\Games\\App", kInside},
                      TargetCase{"c:\\games\\app\\X", "C:\\Games\\App\\", kInside},
                      TargetCase{"C:\\Games\\App\\a\\..\\b", "C:\\Games\\App\\", kInside},
                      TargetCase{"C:\\Games\\App\\..\\evil.txt", "C:\\Games\\App\\", kOutside},
                      TargetCase{"C:\\Games\\AppX\\file", "C:\\Games\\App\\", kOutside},
                      TargetCase{"C:\\Games\\App\\", "C:\\Games\\App\\", kOutside},
                      TargetCase{"C:\\Games\\App\\.", "C:\\Games\\App\\", kOutside},
                      TargetCase{"D:\\Games\\App\\x", "C:\\Games\\App\\", kOutside},
                      TargetCase{"", "C:\\Games\\App\\", kOutside},
                      TargetCase{"C:\\Games\\App\\" + std::string(300, 'x'), "C:\\Games\\App\\",
                                 installer::TargetPlace::Unresolved}),
    test_names::PlainOf(&TargetCase::target));

}  // namespace
