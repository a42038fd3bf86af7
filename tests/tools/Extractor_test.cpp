/*
 * Runs ExtractArchive on small archives built in memory and checks what reaches the disk, the
 * counts it returns and the messages it adds. The fixture writes the bytes to a.dat in a temporary
 * tree and extracts into "out" beside it, so files that escape the destination can be found by
 * walking the tree. Names refused as unsafe show up as warnings, while entries that fail at the
 * disk or in the archive show up as errors. Both lists belong to the fixture and keep growing
 * until a test clears them.
 */
#include "tools/mkdat/Extractor.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/writer/DatWriter.h"
#include "tests/tools/TempTree.h"

namespace fs = std::filesystem;
using mkdat::ExtractArchive;
using mkdat_test::ReadFile;
using mkdat_test::TempTree;

namespace {

class Extract : public ::testing::Test {
 protected:
  mkdat::ExtractResult Run(const std::vector<dat::MemoryEntry>& entries) {
    return RunBytes(dat::BuildArchive(entries));
  }
  mkdat::ExtractResult RunBytes(const std::string& bytes) {
    const std::string archive = t.Write("a.dat", bytes);
    return ExtractArchive(archive, dest, warnings, errors);
  }
  // Every file under the temp root other than the archive, by relative path.
  std::vector<std::string> FilesOutsideDest() const {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(t.Root()))
      if (e.is_regular_file() && e.path().filename() != "a.dat" &&
          e.path().string().rfind(dest, 0) != 0)
        found.push_back(e.path().string());
    return found;
  }
  TempTree t;
  // Built from t, so t has to be declared first. The folder itself is not made here, which lets a
  // test check that extraction never created it.
  std::string dest = t.Path("out");
  std::vector<std::string> warnings, errors;
};

TEST_F(Extract, SkipsUnsafeNamesAndWritesTheRest) {
  // An absolute POSIX name, of a place outside the destination that could be written.
  TempTree elsewhere;
  const std::string absolute = elsewhere.Path("evil5.txt");
  ASSERT_EQ(absolute.front(), '/');
  const auto result = Run({{"options.setup.txt", "name=x", false},
                           {"..\\evil.txt", "e", false},
                           {"sub\\..\\..\\evil2.txt", "e", false},
                           {"C:\\evil3.txt", "e", false},
                           {"\\evil4.txt", "e", false},
                           {absolute, "e", false},
                           {"CON", "e", false},
                           {"sub\\deep\\file.txt", "deep", true},
                           {"sub/other.txt", "other", false}});
  // Written are options.setup.txt and the two files under sub; the other six names are skipped
  // with one warning each and no error.
  EXPECT_EQ(result.written, 3u);
  EXPECT_EQ(result.skipped, 6u);
  EXPECT_EQ(warnings.size(), 6u);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(ReadFile(dest + "/sub/deep/file.txt"), "deep");
  EXPECT_EQ(ReadFile(dest + "/sub/other.txt"), "other");
  EXPECT_TRUE(FilesOutsideDest().empty());
  EXPECT_FALSE(fs::exists(absolute));
}

TEST_F(Extract, DoesNotFollowALinkPlantedInTheFolder) {
  TempTree elsewhere;
  fs::create_directories(dest);
  fs::create_directory_symlink(elsewhere.Root(), dest + "/sub");
  fs::create_symlink(elsewhere.Path("target.txt"), dest + "/file.txt");
  Run({{"sub\\planted.txt", "x", false}, {"file.txt", "y", false}, {"ok.txt", "z", false}});
  // Both names are harmless in themselves, so they are refused at the disk and count as errors:
  // one for the linked folder, one for the linked file. The entry after them is still written.
  EXPECT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
  EXPECT_TRUE(fs::is_empty(elsewhere.Root()));
  EXPECT_EQ(ReadFile(dest + "/ok.txt"), "z");
}

TEST_F(Extract, TheLaterOfTwoEqualNamesStays) {
  Run({{"a.txt", "first", false}, {"a.txt", "second", false}});
  EXPECT_EQ(ReadFile(dest + "/a.txt"), "second");
}

TEST_F(Extract, ReportsAnEntryWhoseBytesAreNotInTheFile) {
  const std::string records =
      dat::EncodeRecord("ok.txt", 2, 15, 0) + dat::EncodeRecord("gone.txt", 500, 15, 0);
  // The payload starts at byte 15 and "ok" takes two bytes, so the directory starts at 17. The
  // record of gone.txt claims 500 bytes from 15, far more than the file holds.
  const auto result = RunBytes(dat::EncodeHeader(17) + "ok" + records);
  EXPECT_EQ(result.written, 1u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("gone.txt"), std::string::npos);
  EXPECT_FALSE(fs::exists(dest + "/gone.txt"));
}

TEST_F(Extract, RecoversTheEntriesReadBeforeACutInTheDirectory) {
  const std::string archive = dat::BuildArchive(
      {{"a.txt", "alpha", false}, {"sub\\b.txt", "beta", true}, {"c.txt", "gamma", false}});
  // Encoded for its length alone. Cutting 1 byte leaves the last record one short, cutting
  // c.size() - 1 leaves just its first byte.
  const std::string c = dat::EncodeRecord("c.txt", 5, 0, 0);
  for (const size_t cut : {size_t{1}, c.size() - 1}) {  // in the last record, from end to start
    // A new destination for each cut, so files from the first round cannot satisfy the checks of
    // the second.
    TempTree fresh;
    dest = fresh.Path("out");
    errors.clear();
    warnings.clear();
    const auto result = RunBytes(archive.substr(0, archive.size() - cut));
    EXPECT_EQ(result.written, 2u) << cut;
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    // Entries are counted from 0, so entry 2 is c.txt, the third one.
    EXPECT_NE(errors[0].find("entry 2 (record at byte "), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("the record is cut short"), std::string::npos) << errors[0];
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(
        warnings[0].find("the directory is cut: extracting the 2 entries read before the cut"),
        std::string::npos);
    EXPECT_EQ(ReadFile(dest + "/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(dest + "/sub/b.txt"), "beta");
    EXPECT_FALSE(fs::exists(dest + "/c.txt"));
  }
}

TEST_F(Extract, WritesNothingFromABrokenHeader) {
  std::string archive = dat::BuildArchive({{"a.txt", "a", false}});
  archive[1] = 'X';
  const auto result = RunBytes(archive);
  EXPECT_EQ(result.written, 0u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("the signature is not"), std::string::npos);
  // Not even the destination folder is made when the header is refused.
  EXPECT_FALSE(fs::exists(dest));
}

}  // namespace
