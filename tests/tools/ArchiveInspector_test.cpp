/*
 * Builds archives byte by byte in memory, runs them through InspectArchive and checks which
 * findings come back, for which entry and at which byte. Archive joins header, data and records,
 * WithDirOffset and Cut spoil one part, and Inspect wraps the result in a memory stream. The
 * Broken table drives the faulty archives through VerifyFinds, one error each; the Verify tests
 * cover accepted archives and warnings, and the last test the wording of Describe. The constants
 * depend on their order of definition, since kSecond is computed from kOptions.
 */
#include "tools/mkdat/ArchiveInspector.h"

#include <gtest/gtest.h>

#include "archive/writer/DatWriter.h"
#include "tests/support/CaseName.h"

using dat::EncodeHeader;
using dat::EncodeRecord;
using mkdat::ArchiveReport;
using mkdat::InspectArchive;
using mkdat::Severity;

namespace {

ArchiveReport Inspect(const std::string& bytes) {
  rtl::TMemoryStream file;
  file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return InspectArchive(file);
}

// A header, data, then the given records: the directory offset points at the first record.
std::string Archive(const std::string& data, const std::string& records) {
  return EncodeHeader(15 + static_cast<int64_t>(data.size())) + data + records;
}

// 27 bytes: 10 fixed ones and a name of 17. It stands first in the table's archives, so a faulty
// record after it has index 1.
const std::string kOptions = EncodeRecord("options.setup.txt", 0, 15, 0);

struct Broken {
  const char* what;
  std::string bytes;
  int entryIndex;      // of the one error
  int64_t byteOffset;  // of the one error
  const char* says;
};

// GoogleTest finds this by argument-dependent lookup and prints the label; without it a failure
// would dump the struct's raw bytes.
void PrintTo(const Broken& c, std::ostream* os) { *os << c.what; }

class VerifyFinds : public ::testing::TestWithParam<Broken> {};

// Warnings are passed over, but a second error fails the case, so one fault must not set off
// follow-up errors. The count is an ASSERT because the lines after it read errors[0].
TEST_P(VerifyFinds, OneErrorExactlyWhereItIs) {
  const Broken& c = GetParam();
  const ArchiveReport report = Inspect(c.bytes);
  std::vector<mkdat::Finding> errors;
  for (const auto& f : report.findings)
    if (f.severity == Severity::Error) errors.push_back(f);
  ASSERT_EQ(errors.size(), 1u) << c.what;
  EXPECT_EQ(errors[0].entryIndex, c.entryIndex) << c.what;
  EXPECT_EQ(errors[0].byteOffset, c.byteOffset) << c.what;
  EXPECT_NE(errors[0].text.find(c.says), std::string::npos) << c.what << ": " << errors[0].text;
  EXPECT_TRUE(report.HasErrors());
}

// Overwrites the header's bytes 7 to 14, lowest byte first. 2^32 + 18 becomes 12 00 00 00 01 00 00
// 00: the low half is the true offset 18, so a reader that dropped the high half would notice
// nothing.
std::string WithDirOffset(uint64_t dirOffset) {
  std::string bytes = Archive("abc", kOptions);
  for (int i = 0; i < 8; ++i)
    bytes[7 + static_cast<size_t>(i)] = static_cast<char>((dirOffset >> (8 * i)) & 0xFF);
  return bytes;
}

std::string Cut(const std::string& s, size_t dropped) { return s.substr(0, s.size() - dropped); }

const std::string kRecord = EncodeRecord("a.txt", 3, 15, 0);  // 15 bytes: 1 + 5 + 4 + 4 + 1
const int64_t kSecond =
    15 + 3 + static_cast<int64_t>(kOptions.size());  // where the second record starts

// The sums behind the cases: header 0..15, data 15..18, options record 18..45, then an 11-byte
// record for "a" that makes the file 56 bytes long. Cutting 12, 7, 3 or 1 bytes off kRecord leaves
// 3, 8, 12 or 14, which ends it in the name, in the size, in the offset or just before the flag.
// The end of a run is exclusive: size 1 at 55 gives 55..56, still in the file, and size 2 gives
// 55..57, past its end. Test names come from the labels, so these must stay distinct.
INSTANTIATE_TEST_SUITE_P(
    Table, VerifyFinds,
    ::testing::Values(
        Broken{"first signature byte", "XMA" + Archive("abc", kOptions).substr(3), -1, 0,
               "signature"},
        Broken{"second signature byte", "BXA" + Archive("abc", kOptions).substr(3), -1, 1,
               "signature"},
        Broken{"third signature byte", "BMX" + Archive("abc", kOptions).substr(3), -1, 2,
               "signature"},
        Broken{"two bytes only", "BM", -1, 2, "signature"},
        Broken{"header cut short", "BMA" + std::string(8, '\0'), -1, 0, "header is cut short"},
        Broken{"high bits of the directory offset", WithDirOffset((uint64_t{1} << 32) + 18), -1, 7,
               "high 32 bits"},
        Broken{"directory offset of 2^31", WithDirOffset(uint64_t{1} << 31), -1, 7, "2^31 or more"},
        Broken{"directory inside the header", WithDirOffset(10), -1, 7, "inside the header"},
        Broken{"directory at the end of the file", WithDirOffset(18 + kOptions.size()), -1, 7,
               "at or past the end"},
        Broken{"record cut in its name", Archive("abc", kOptions + Cut(kRecord, 12)), 1, kSecond,
               "cut short"},
        Broken{"record cut in its size", Archive("abc", kOptions + Cut(kRecord, 7)), 1, kSecond,
               "cut short"},
        Broken{"record cut in its offset", Archive("abc", kOptions + Cut(kRecord, 3)), 1, kSecond,
               "cut short"},
        Broken{"record without its flag", Archive("abc", kOptions + Cut(kRecord, 1)), 1, kSecond,
               "cut short"},
        Broken{"size of 2^31",
               Archive("abc", kOptions + EncodeRecord("a", int64_t{1} << 31, 15, 0)), 1, kSecond,
               "size 2147483648 is 2^31 or more"},
        Broken{"offset of 2^31",
               Archive("abc", kOptions + EncodeRecord("a", 1, int64_t{1} << 31, 0)), 1, kSecond,
               "offset 2147483648 is 2^31 or more"},
        Broken{"run past the end of the file",
               Archive("abc", kOptions + EncodeRecord("a", 100, 15, 0)), 1, kSecond,
               "bytes 15..115 reach past the end of the file (56 bytes)"},
        Broken{"run one byte past the end", Archive("abc", kOptions + EncodeRecord("a", 2, 55, 0)),
               1, kSecond, "bytes 55..57 reach past the end of the file (56 bytes)"},
        // Inside the file but outside the data area, which the installer refuses as well.
        Broken{"run ending at the end of the file",
               Archive("abc", kOptions + EncodeRecord("a", 1, 55, 0)), 1, kSecond,
               "bytes 55..56 reach into the directory (from 18)"},
        Broken{"run one byte into the directory",
               Archive("abc", kOptions + EncodeRecord("a", 2, 17, 0)), 1, kSecond,
               "bytes 17..19 reach into the directory (from 18)"},
        Broken{"run starting in the header", Archive("abc", kOptions + EncodeRecord("a", 2, 14, 0)),
               1, kSecond, "bytes 14..16 start inside the header (0..15)"}),
    test_names::CamelOf(&Broken::what));

// The run 15..18 ends exactly where the directory starts. The empty entry's offset 55 lies within
// the directory (18..67) and is accepted all the same, because its size is 0.
TEST(Verify, ARunFillingTheDataAreaIsInside) {
  const ArchiveReport report =
      Inspect(Archive("abc", kOptions + EncodeRecord("a", 3, 15, 0) + EncodeRecord("e", 0, 55, 0)));
  EXPECT_FALSE(report.HasErrors());
  EXPECT_TRUE(report.entries.at(1).runInsideFile);
  EXPECT_TRUE(report.entries.at(2).runInsideFile);  // an empty run reads nothing
}

TEST(Verify, AcceptsWhatTheWriterBuilds) {
  const ArchiveReport report =
      Inspect(dat::BuildArchive({{"options.setup.txt", "name=x\r\n", false},
                                 {"bin\\a.exe", std::string(5000, 'a'), true},
                                 {"e", "", false}}));
  EXPECT_TRUE(report.findings.empty());
  ASSERT_EQ(report.entries.size(), 3u);
  EXPECT_EQ(report.entries[1].name, "bin\\a.exe");
  EXPECT_EQ(report.entries[1].size, 5000);
  EXPECT_TRUE(report.entries[1].Scrambled());
  // The first record takes 10 fixed bytes and 17 for its name, so the second starts 27 bytes into
  // the directory.
  EXPECT_EQ(report.entries[1].recordOffset, report.dirOffset + 10 + 17);
  EXPECT_TRUE(report.entries[2].runInsideFile);
}

// The 5001 records make a directory of about 129,000 bytes. The count and the last name together
// show that no record was lost or shifted.
TEST(Verify, ReadsADirectoryLargerThanItsReadBuffer) {
  std::vector<dat::MemoryEntry> entries{{"options.setup.txt", "", false}};
  for (int i = 0; i < 5000; ++i)
    entries.push_back({"folder\\entry" + std::to_string(i), "x", false});
  const ArchiveReport report = Inspect(dat::BuildArchive(entries));
  EXPECT_TRUE(report.findings.empty());
  ASSERT_EQ(report.entries.size(), entries.size());
  EXPECT_EQ(report.entries.back().name, "folder\\entry4999");
}

TEST(Verify, AnEmptyFileIsAnArchiveWithoutEntries) {
  const ArchiveReport report = Inspect("");
  EXPECT_FALSE(report.HasErrors());
  EXPECT_TRUE(report.entries.empty());
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(report.findings[0].severity, Severity::Warning);
}

// The runs all lie in the data area 15..21, so no error mixes in. The first name differs from
// options.setup.txt in letter case alone and does not count as it, hence the warning with index
// -1.
TEST(Verify, WarnsOfWhatTheInstallerTreatsSpecially) {
  const std::string data = "abcdef";
  const ArchiveReport report = Inspect(Archive(
      data, EncodeRecord("Options.Setup.txt", 1, 15, 0) + EncodeRecord("..\\evil", 1, 16, 0) +
                EncodeRecord("a", 1, 17, 7) + EncodeRecord("a", 1, 18, 1)));
  EXPECT_FALSE(report.HasErrors());
  std::vector<std::pair<int, std::string>> warnings;
  for (const auto& f : report.findings) warnings.emplace_back(f.entryIndex, f.text);
  // Index and text must match in the same finding, so the right text on the wrong entry does not
  // pass.
  auto has = [&warnings](int index, const std::string& part) {
    for (const auto& [i, text] : warnings)
      if (i == index && text.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(1, "unsafe name \"..\\evil\"")) << ::testing::PrintToString(warnings);
  EXPECT_TRUE(has(2, "scrambled flag is 7, taken as not scrambled"));
  EXPECT_TRUE(has(3, "same name as entry 2"));
  EXPECT_TRUE(has(-1, "no entry is named options.setup.txt"));
  EXPECT_EQ(warnings.size(), 4u);
}

TEST(Describe, SaysWhichEntryAndWhichByte) {
  EXPECT_EQ(mkdat::Describe({Severity::Error, 3, 1234, "x"}), "entry 3 (record at byte 1234): x");
  EXPECT_EQ(mkdat::Describe({Severity::Error, -1, 7, "y"}), "byte 7: y");
  EXPECT_EQ(mkdat::Describe({Severity::Warning, -1, -1, "z"}), "z");
}

}  // namespace
