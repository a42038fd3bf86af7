// The one split of an entry's name into the folders on its way and its file, with the limits
// of the ANSI calls: the installer and mkdat extract both walk what it gives.
#include "util/EntryPath.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"

namespace {

struct SplitCase {
  std::string name;
  size_t rootLength;
  std::string folders;  // each folder as name+ (made when missing) or name- (entered only)
  std::string file;
  uUtils::EntryPathFault fault;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << test_names::Plain(c.name); }

std::string Shown(const std::vector<uUtils::EntryFolder>& folders) {
  std::string text;
  for (const uUtils::EntryFolder& f : folders) text += f.name + (f.make ? "+ " : "- ");
  return text;
}

class SplitEntryPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitEntryPathTest, GivesTheFoldersTheFileAndTheLimits) {
  const SplitCase& c = GetParam();
  const uUtils::EntryPath path = uUtils::SplitEntryPath(c.name, c.rootLength);
  EXPECT_EQ(path.fault, c.fault);
  EXPECT_EQ(Shown(path.folders), c.folders);
  EXPECT_EQ(path.file, c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitEntryPathTest,
    ::testing::Values(
        SplitCase{"game.exe", 10, "", "game.exe", uUtils::EntryPathFault::None},
        SplitCase{"bin\\game.exe", 10, "bin+ ", "game.exe", uUtils::EntryPathFault::None},
        SplitCase{"a\\b\\c.txt", 10, "a+ b+ ", "c.txt", uUtils::EntryPathFault::None},
        // A slash enters an existing folder and makes none.
        SplitCase{"a/b\\c.txt", 10, "a- b+ ", "c.txt", uUtils::EntryPathFault::None},
        SplitCase{"a\\b/c.txt", 10, "a+ b- ", "c.txt", uUtils::EntryPathFault::None},
        // A doubled separator adds no level; the folder before it is made as before a backslash.
        SplitCase{"a\\\\b.txt", 10, "a+ ", "b.txt", uUtils::EntryPathFault::None},
        SplitCase{"a/\\b.txt", 10, "a- ", "b.txt", uUtils::EntryPathFault::None},
        // A name ending in a separator, or empty, names a folder.
        SplitCase{"a\\", 10, "", "", uUtils::EntryPathFault::NamesAFolder},
        SplitCase{"a/", 10, "", "", uUtils::EntryPathFault::NamesAFolder},
        SplitCase{"", 10, "", "", uUtils::EntryPathFault::NamesAFolder},
        // The target: 259 characters fit, 260 do not.
        SplitCase{std::string(249, 'f'), 10, "", std::string(249, 'f'),
                  uUtils::EntryPathFault::None},
        SplitCase{std::string(250, 'f'), 10, "", "", uUtils::EntryPathFault::TooLong},
        // A folder of 247 characters is made, one of 248 only entered.
        SplitCase{std::string(237, 'd') + "\\f", 10, std::string(237, 'd') + "+ ", "f",
                  uUtils::EntryPathFault::None},
        SplitCase{std::string(238, 'd') + "\\f", 10, std::string(238, 'd') + "- ", "f",
                  uUtils::EntryPathFault::None}),
    [](const auto& info) {
      return test_names::Plain(info.param.name.substr(0, 24)) + "_" +
             std::to_string(info.param.name.size());
    });

}  // namespace
