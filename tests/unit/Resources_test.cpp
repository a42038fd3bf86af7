#include "archive/reader/Resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/reader/ArchiveTexts.h"
#include "archive/reader/DatPack.h"
#include "archive/writer/DatWriter.h"
#include "rtl/FileRoutines.h"
#include "tests/support/CaseName.h"
#include "tests/unit/support/TestSupport.h"

namespace {

using testing_support::Cp1251;
using testing_support::MessageRecorder;
using testing_support::TempDir;
using testing_support::WriteBytes;
using Lines = std::vector<std::string>;

class ResourcesTest : public ::testing::Test {
 protected:
  // Runs before dir_ is destroyed, so data.dat is no longer open when its folder goes.
  void TearDown() override { dat::CloseArchive(); }

  // The archive lies directly in dir_, which makes dir_ the base folder for the disk lookups that
  // follow. A failed ASSERT_TRUE in here leaves only this helper, not the calling test.
  void OpenWith(const std::vector<dat::MemoryEntry>& entries) {
    const std::string path = dir_.File("data.dat");
    WriteBytes(path, dat::BuildArchive(entries));
    ASSERT_TRUE(dat::OpenArchive(path));
  }

  // Returns the lines by value, since the loaded list itself is not kept.
  static Lines LinesOf(const std::string& name) { return dat::LoadStrings(name)->Items(); }

  TempDir dir_;
  // Collects the messages shown during a test, so a test can also prove that there were none.
  MessageRecorder messages_;
};

TEST_F(ResourcesTest, ArchiveEntryWinsOverTheFileBesideIt) {
  OpenWith({{"options.setup.txt", "a\r\nb\r\n", false}});
  WriteBytes(dir_.File("options.setup.txt"), "from disk");
  EXPECT_EQ(LinesOf("Options.Setup.TXT"), (Lines{"a", "b"}));
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(ResourcesTest, ScrambledEntryComesOutPlain) {
  OpenWith({{"options.setup.txt", "name=x", true}});
  dat::TPack pack("options.setup.txt");
  EXPECT_EQ(pack.ToString(), "name=x");
  // The stream must stand at its start, or a caller that reads on from there would get nothing.
  EXPECT_EQ(pack.Position(), 0);
}

TEST_F(ResourcesTest, FileInBaseDirWhenTheArchiveLacksTheEntry) {
  OpenWith({{"other.txt", "x", false}});
  WriteBytes(dir_.File("options.setup.txt"), "a\n\rb");
  // Only "\r\n" counts as one line end. In "a\n\rb" the "\n" ends the first line and the "\r" ends
  // a second, empty one.
  EXPECT_EQ(LinesOf("OPTIONS.setup.txt"), (Lines{"a", "", "b"}));
  EXPECT_TRUE(messages_.Messages().empty());
}

// The archive sits in sub, so sub is the base folder and "..\" leads to the file one level above
// it.
TEST_F(ResourcesTest, DiskNamesMayClimbOutOfBaseDir) {
  ASSERT_TRUE(rtl::ForceDirectories(dir_.File("sub")));
  const std::string path = dir_.File("sub\\data.dat");
  WriteBytes(path, dat::BuildArchive({{"x", "", false}}));
  ASSERT_TRUE(dat::OpenArchive(path));
  WriteBytes(dir_.File("shared.txt"), "up");
  EXPECT_EQ(LinesOf("..\\shared.txt"), (Lines{"up"}));
}

TEST_F(ResourcesTest, NeitherInArchiveNorOnDiskShowsTheNameAsGiven) {
  OpenWith({{"other.txt", "x", false}});
  // A missing resource is no exception: the caller gets an empty list and the user one message.
  EXPECT_EQ(dat::LoadStrings("Options.Setup.TXT")->Count(), 0);
  ASSERT_EQ(messages_.Messages().size(), 1u);
  // The message keeps the letter case of the request, not the lower-cased form used for the
  // lookup.
  EXPECT_EQ(messages_.Messages()[0], std::string(dat::kFileNotFound) + "\r\nOptions.Setup.TXT");
  EXPECT_EQ(messages_.Messages()[0], Cp1251("Не найден файл \r\nOptions.Setup.TXT"));
}

// Entry and file hold different texts, so the result tells which one was read. Disk lookups still
// start from the archive's folder after the close.
TEST_F(ResourcesTest, WithNoArchiveOpenOnlyTheDiskIsSearched) {
  OpenWith({{"options.setup.txt", "archive", false}});
  dat::CloseArchive();
  WriteBytes(dir_.File("options.setup.txt"), "disk");
  EXPECT_EQ(dat::TPack("options.setup.txt").ToString(), "disk");
}

TEST_F(ResourcesTest, EmptyNameGivesAnEmptyStreamAndNoMessage) {
  // The archive does hold an entry with an empty name, so an empty result shows that the lookup
  // was never made.
  OpenWith({{"", "nameless entry", false}});
  EXPECT_EQ(dat::TPack("").Size(), 0);
  EXPECT_EQ(dat::LoadStrings("")->Count(), 0);
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(ResourcesTest, AbsoluteNameUnderBaseDirIsLookedUpRelatively) {
  OpenWith({{"data\\options.setup.txt", "found", false}});
  // Set after OpenWith, because opening an archive sets the base folder itself. The first nine
  // characters, "C:\Setup\", are dropped from the name, and the remainder is lower-cased to match
  // the entry.
  dat::DatPack.BaseDir = "C:\\Setup\\";
  EXPECT_EQ(dat::TPack("C:\\Setup\\Data\\Options.Setup.txt").ToString(), "found");
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(ResourcesTest, TextEndsAtTheFirstNulByte) {
  // The explicit length keeps the NUL and what follows it in the entry; built from the literal
  // alone, the string would end at "two".
  OpenWith({{"t", std::string("one\r\ntwo\0three", 13), false}});
  EXPECT_EQ(LinesOf("t"), (Lines{"one", "two"}));
}

// Lower-casing has to cover the Cyrillic letters of code page 1251, not only ASCII.
TEST_F(ResourcesTest, CyrillicNamesAreLowerCasedForTheLookup) {
  OpenWith({{Cp1251("настройки.txt"), "ok", false}});
  EXPECT_EQ(dat::TPack(Cp1251("НАСТРОЙКИ.TXT")).ToString(), "ok");
}

struct StripCase {
  const char* name;
  const char* base;
  const char* expected;
};

std::ostream& operator<<(std::ostream& os, const StripCase& c) {
  os << ::testing::PrintToString(std::string(c.name)) << " under "
     << ::testing::PrintToString(std::string(c.base));
  return os;
}

class StripBaseDirTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripBaseDirTest, DropsAsManyLeadingCharactersAsBaseHas) {
  const StripCase& c = GetParam();
  EXPECT_EQ(dat::StripBaseDir(c.name, c.base), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StripBaseDirTest,
    ::testing::Values(StripCase{"C:\\Setup\\data\\options.setup.txt", "C:\\Setup\\",
                                "data\\options.setup.txt"},
                      // The dropped characters are not compared with the base.
                      StripCase{"D:\\x\\options.setup.txt", "C:\\Setup\\", "ons.setup.txt"},
                      StripCase{"options.setup.txt", "C:\\Setup\\", "options.setup.txt"},
                      StripCase{"C:\\a", "C:\\Setup\\", "C:\\a"},   // base longer than the name
                      StripCase{"C:\\Setup\\", "C:\\Setup\\", ""},  // base as long as the name
                      StripCase{"C:\\x.txt", "", "C:\\x.txt"}, StripCase{"", "C:\\Setup\\", ""}),
    [](const auto& info) { return test_names::Plain(info.param.name, info.param.base); });

}  // namespace
