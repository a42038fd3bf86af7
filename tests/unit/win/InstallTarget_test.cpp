#include "installer/InstallTarget.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/unit/win/CaseName.h"

namespace {

struct TargetCase {
  std::string target;
  std::string root;
  bool inside;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << test_names::Plain(c.target); }

class InstallTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(InstallTargetTest, ResolvesAndCompares) {
  EXPECT_EQ(installer::LiesInsideFolder(GetParam().target, GetParam().root), GetParam().inside)
      << GetParam().target << " under " << GetParam().root;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, InstallTargetTest,
    ::testing::Values(TargetCase{"C:\\Games\\App\\bin\\game.exe", "C:\\Games\\App\\", true},
                      TargetCase{"C:\\Games\\App\\x", "C:\\Games\\App", true},
                      TargetCase{"c:\\games\\app\\X", "C:\\Games\\App\\", true},
                      TargetCase{"C:\\Games\\App\\a\\..\\b", "C:\\Games\\App\\", true},
                      TargetCase{"C:\\Games\\App\\..\\evil.txt", "C:\\Games\\App\\", false},
                      TargetCase{"C:\\Games\\AppX\\file", "C:\\Games\\App\\", false},
                      TargetCase{"C:\\Games\\App\\", "C:\\Games\\App\\", false},
                      TargetCase{"C:\\Games\\App\\.", "C:\\Games\\App\\", false},
                      TargetCase{"D:\\Games\\App\\x", "C:\\Games\\App\\", false},
                      TargetCase{"", "C:\\Games\\App\\", false}));

}  // namespace
