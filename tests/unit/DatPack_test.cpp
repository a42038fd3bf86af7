/*
 * Checks the archive reader on files that are built in memory, by the writer's BuildArchive or
 * record by record through HandMade, then saved in a temporary folder and opened from there. The
 * open archive is one shared state, dat::DatPack, on which lookup, extraction and copying work, so
 * the fixture closes it after each test. An entry's bytes come by two routes, ExtractEntry for the
 * whole entry and CopyEntryTo chunk by chunk, and both are held to the same bytes and errors.
 * Later cases shrink the file, or close or reopen the archive, in the middle of a copy.
 */
#include "archive/reader/DatPack.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>
#endif

#include <string>
#include <vector>

#include "archive/codec/DatFormat.h"
#include "archive/reader/ArchiveSession.h"
#include "archive/reader/ArchiveTexts.h"
#include "archive/reader/CopyPipeline.h"
#include "archive/writer/DatWriter.h"
#include "rtl/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/unit/support/TestSupport.h"
#include "util/uUtils.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include "rtl/PosixPath.h"
#endif

namespace {

using testing_support::Cp1251;
using testing_support::ExpectThrowsWithMessage;
using testing_support::MessageRecorder;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Sizes below are given in terms of the chunk, so that they fall on and around its boundaries
// whatever its value is.
constexpr int64_t kChunk = dat::kCopyChunkSize;

// A hand-made archive: the header, then data, then the records given, each already encoded.
std::string HandMade(const std::string& data, const std::vector<std::string>& records) {
  // The directory follows the data directly, so its offset is the 15 header bytes plus the data's
  // length: 17 for "xy". Nothing checks that the records fit the data, which lets the tests
  // describe broken runs.
  std::string out = dat::EncodeHeader(dat::kHeaderSize + static_cast<int64_t>(data.size())) + data;
  for (const std::string& r : records) out += r;
  return out;
}

// Works on its own copy of the bytes. It repeats the XOR here so that the expected bytes do not
// come from the descrambling under test.
std::string Scramble(std::string bytes) {
  for (char& c : bytes) c = static_cast<char>(static_cast<uint8_t>(c) ^ dat::kScrambleKey);
  return bytes;
}

// Pseudo-random bytes, so that a misplaced chunk shows.
std::string Pattern(int64_t size) {
  std::string s(static_cast<size_t>(size), '\0');
  // The start value is fixed, so each run gets the same bytes, and a shorter pattern is the
  // beginning of a longer one. It must not be zero: the shifts and XORs below would then give zero
  // for ever.
  uint32_t x = 2463534242u;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

// Sets the file's last write (and access) time to one fixed moment, 2020-01-01 00:00:00 UTC,
// as an unpacker or `touch -r` puts a file's times back.
void SetFixedWriteTime(const std::string& path) {
#ifdef _WIN32
  // The handle asks only for the right to write attributes, which is what SetFileTime needs; the
  // file's contents are not opened for reading or writing.
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  // A failed ASSERT leaves this helper only, not the test that called it. It also needs a function
  // that returns void.
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ULARGE_INTEGER t;
  // 11,644,473,600 seconds lie between 1601 and 1970 and 1,577,836,800 between 1970 and 2020; each
  // second has ten million units.
  t.QuadPart = (11644473600ULL + 1577836800ULL) * 10000000ULL;  // 100 ns units since 1601
  const FILETIME then{t.LowPart, t.HighPart};
  EXPECT_TRUE(SetFileTime(h, nullptr, &then, &then));
  CloseHandle(h);
#else
  std::string posix = path;
  // On POSIX a backslash is an ordinary character of a file name, so the separators are turned
  // into slashes before the call.
  for (char& c : posix) c = c == '\\' ? '/' : c;
  timespec times[2];
  // utimensat takes the access time first and the time of the last write second; both get the same
  // moment.
  times[0].tv_sec = 1577836800;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, posix.c_str(), times, 0), 0);
#endif
}

class DatPackTest : public ::testing::Test {
 protected:
  // Runs before dir_ is destroyed, so the archive is closed by the time its folder goes. It also
  // keeps one test's open archive out of the next, since DatPack is shared by them all.
  void TearDown() override { dat::CloseArchive(); }

  // The default name is the same each time, so a second call replaces the first file. A test that
  // needs two archives side by side has to name them.
  std::string Put(const std::string& bytes, const std::string& name = "test.dat") {
    const std::string path = dir_.File(name);
    WriteBytes(path, bytes);
    return path;
  }

  // OpenArchive's failure: it throws the initialisation error and leaves the archive closed.
  void ExpectOpenFails(const std::string& bytes) {
    const std::string path = Put(bytes);
    ExpectThrowsWithMessage<rtl::Exception>([&] { dat::OpenArchive(path); },
                                            dat::kArchiveInitError);
    ExpectClosed();
  }

  // BaseDir is left out, because closing an archive keeps it.
  void ExpectClosed() {
    EXPECT_EQ(dat::DatPack.Count, 0);
    EXPECT_FALSE(dat::DatPack.Stream);
    EXPECT_FALSE(dat::DatPack.Entries);
    EXPECT_EQ(dat::DatPack.FileName, "");
  }

  // ExtractEntry leaves the stream at position 0, ready to be read, unlike CopyEntryTo, which goes
  // on from where the destination stands.
  static std::string Extract(int index) {
    rtl::TMemoryStream dest;
    dat::ExtractEntry(dest, index);
    EXPECT_EQ(dest.Position(), 0);
    return dest.ToString();
  }

  // The count goes to the caller only after the copy has returned; if the copy throws, the
  // caller's variable keeps its old value.
  static std::string Stream(int index, int* callbacks = nullptr) {
    rtl::TMemoryStream dest;
    int calls = 0;
    dat::CopyEntryTo(dest, index, [&calls] { ++calls; });
    if (callbacks != nullptr) *callbacks = calls;
    return dest.ToString();
  }

  TempDir dir_;
  MessageRecorder messages_;
};

TEST_F(DatPackTest, ReadsWhatTheWriterWrote) {
  const std::string game = Cp1251("игра.exe");
  const std::string path = Put(dat::BuildArchive({{"options.setup.txt", "name=x\r\n", false},
                                                  {"bin\\" + game, Pattern(5000), true},
                                                  {"empty", "", false}}));
  ASSERT_TRUE(dat::OpenArchive(path));
  EXPECT_EQ(dat::DatPack.Count, 3);
  EXPECT_EQ(dat::DatPack.FileName, path);
  EXPECT_EQ(dat::DatPack.BaseDir, dir_.Path());
  EXPECT_EQ(dat::EntryAt(1).Name, "bin\\" + game);
  // The length is in bytes: 4 for "bin\" and 8 for the file name, where each Cyrillic letter takes
  // one byte in code page 1251.
  EXPECT_EQ(dat::EntryAt(1).NameLen, 4 + game.size());
  EXPECT_EQ(dat::EntryAt(1).Scrambled, dat::kScrambledFlag);
  EXPECT_EQ(dat::EntryAt(1).Size, 5000);
  EXPECT_EQ(Extract(0), "name=x\r\n");
  EXPECT_EQ(Extract(1), Pattern(5000));
  EXPECT_EQ(Extract(2), "");
  // Cyrillic capitals in the request are lowered too, not just the Latin ones.
  EXPECT_EQ(dat::FindEntry("BIN\\" + Cp1251("ИГРА.EXE")), 1);
  EXPECT_EQ(dat::FindEntry("Options.Setup.TXT"), 0);
  EXPECT_EQ(dat::FindEntry("missing"), -1);
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(DatPackTest, ZeroByteFileOpensEmptyWithoutSignatureTest) {
  ASSERT_TRUE(dat::OpenArchive(Put("")));
  EXPECT_EQ(dat::DatPack.Count, 0);
  // Entries exists although it is empty. That tells an open archive without entries from a closed
  // one, where Entries is gone.
  EXPECT_TRUE(dat::DatPack.Entries);
  EXPECT_EQ(dat::FindEntry("options.setup.txt"), -1);
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(DatPackTest, EachWrongSignatureByteShowsTheMessageOnceAndFails) {
  const std::string good = dat::BuildArchive({{"a", "x", false}});
  for (size_t at = 0; at < 3; ++at) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] + 1);
    // A new recorder for each pass starts again from no messages, so the count of one below
    // belongs to this byte alone.
    MessageRecorder shown;
    ExpectOpenFails(bad);
    ASSERT_EQ(shown.Messages().size(), 1u) << "byte " << at;
    // Two texts are involved: the user is shown the signature message, while the exception that
    // ExpectOpenFails catches carries the general initialisation error.
    EXPECT_EQ(shown.Messages()[0], dat::kBadSignature);
  }
}

TEST_F(DatPackTest, FilesShorterThanTheSignatureFailItsTest) {
  // "B" and "BM" begin correctly and "X" does not; a missing signature byte counts just like a
  // wrong one.
  for (const char* bytes : {"B", "BM", "X"}) {
    MessageRecorder shown;
    ExpectOpenFails(bytes);
    EXPECT_EQ(shown.Messages().size(), 1u) << bytes;
  }
}

TEST_F(DatPackTest, HeaderShorterThan15BytesNeverOpens) {
  const std::string header = dat::EncodeHeader(0);
  // From three bytes on the signature is complete, so these cuts, 3 to 14 bytes long, fail without
  // the signature message; the check after the loop holds them to that.
  for (size_t length = 3; length < header.size(); ++length) {
    ExpectOpenFails(header.substr(0, length));
  }
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(DatPackTest, RecordCutShortAtAnyFieldFailsTheOpen) {
  // One record "ab": length byte, 2 name bytes, size, offset, flag = 12 bytes after offset 17.
  const std::string full = HandMade("xy", {dat::EncodeRecord("ab", 2, 15, 0)});
  // The directory starts at 17, so the first cut leaves none of it. The whole file has 17 + 12 =
  // 29 bytes, and the last cut, at 28, lacks only the flag.
  for (size_t length = 17; length < full.size(); ++length) {
    SCOPED_TRACE(length);
    ExpectOpenFails(full.substr(0, length));
  }
  EXPECT_TRUE(messages_.Messages().empty());
  // The untouched archive does open: the cuts, not the bytes, made the failures.
  ASSERT_TRUE(dat::OpenArchive(Put(full)));
  EXPECT_EQ(Extract(0), "xy");
}

TEST_F(DatPackTest, LastOfSeveralRecordsCutShortFailsTheOpen) {
  const std::string full =
      HandMade("", {dat::EncodeRecord("a", 0, 15, 0), dat::EncodeRecord("b", 0, 15, 0)});
  // Only the second record's flag is missing. The first record is whole, yet it is not kept: a
  // directory is read completely or the open fails.
  ExpectOpenFails(full.substr(0, full.size() - 1));
}

TEST_F(DatPackTest, DirectoryOffsetAtOrAfterTheEndFailsTheOpen) {
  const std::string body = dat::EncodeRecord("a", 0, 15, 0);
  const int64_t size = dat::kHeaderSize + static_cast<int64_t>(body.size());
  // The file has 15 + 11 = 26 bytes. An offset of 26 would mean an empty directory at the very
  // end, and that is refused as well, though a file of zero bytes opens.
  for (int64_t dirOffset : {size, size + 1, size + 100000, int64_t{0x7FFFFFFF}}) {
    SCOPED_TRACE(dirOffset);
    ExpectOpenFails(dat::EncodeHeader(dirOffset) + body);
  }
}

TEST_F(DatPackTest, DirectoryOffsetWithBit31SetFailsTheOpen) {
  const std::string body = dat::EncodeRecord("a", 0, 15, 0);
  // Low 32 bits 0x8000000F: the real directory position 15 plus bit 31.
  ExpectOpenFails(dat::EncodeHeader(int64_t{0x8000000F}) + body);
  // -1 sets all the bits, so the low half is negative as a signed value, just like 0x8000000F
  // above.
  ExpectOpenFails(dat::EncodeHeader(int64_t{-1}) + body);
}

// Readers use only the low 32 bits of the stored directory offset: whatever the high half
// holds, the archive opens, keeps the stored value, and its entries read.
TEST_F(DatPackTest, OnlyTheLow32BitsOfTheDirectoryOffsetCount) {
  for (const uint64_t high : {uint64_t{1}, uint64_t{5}, uint64_t{0x7FFFFFFF}, uint64_t{0x80000000},
                              uint64_t{0xFFFFFFFF}}) {
    SCOPED_TRACE(testing::Message() << "high half 0x" << std::hex << high);
    const std::string data = "xyz";
    // The low half is 15 + 3 = 18, where the directory really starts. With the two largest high
    // halves the stored value is negative as int64_t, and DirOffset must still give it back
    // unchanged.
    const auto stored = static_cast<int64_t>(high << 32 | uint64_t{dat::kHeaderSize + 3});
    ASSERT_TRUE(dat::OpenArchive(
        Put(dat::EncodeHeader(stored) + data + dat::EncodeRecord("a", 3, dat::kHeaderSize, 0))));
    EXPECT_EQ(dat::DatPack.Count, 1);
    EXPECT_EQ(dat::DatPack.DirOffset, stored);
    EXPECT_EQ(Extract(0), data);
    // Closed here because the next round writes its archive to the same path.
    dat::CloseArchive();
  }
}

TEST_F(DatPackTest, DirectoryLargerThanOneReadBuffer) {
  // The directory comes to about 260,000 bytes. Every even entry is scrambled, so the four indexes
  // read back below cover both kinds.
  std::vector<dat::MemoryEntry> entries;
  for (int i = 0; i < 9000; ++i)
    entries.push_back({"folder\\file" + std::to_string(i) + ".txt", std::to_string(i), i % 2 == 0});
  ASSERT_TRUE(dat::OpenArchive(Put(dat::BuildArchive(entries))));
  ASSERT_EQ(dat::DatPack.Count, 9000);
  for (int i : {0, 1, 4321, 8999}) {
    EXPECT_EQ(dat::EntryAt(i).Name, entries[static_cast<size_t>(i)].name);
    EXPECT_EQ(Extract(i), std::to_string(i));
  }
  EXPECT_EQ(dat::FindEntry("folder\\file6000.txt"), 6000);
}

// Names of every length from 0 to 255 and every byte value, many records across many read
// buffers: each record comes back with its own fields and name bytes.
TEST_F(DatPackTest, ManyRecordsWithEveryNameLengthAndByte) {
  constexpr int kRecords = 40000;
  // The length is i modulo 256 and byte k is (i * 7 + k) modulo 256. Adding 256 to i changes
  // neither, so the names repeat with that period.
  auto nameOf = [](int i) {
    std::string name(static_cast<size_t>(i % 256), '\0');
    for (size_t k = 0; k < name.size(); ++k) name[k] = static_cast<char>((i * 7 + k) % 256);
    return name;
  };
  std::vector<std::string> records;
  records.reserve(kRecords);
  // Sizes run up to 39,999 although the data is three bytes long. That does not stop the open,
  // which takes the records as they are; a run is checked when its entry is read.
  for (int i = 0; i < kRecords; ++i)
    records.push_back(
        dat::EncodeRecord(nameOf(i), i, dat::kHeaderSize + i % 3, static_cast<uint8_t>(i % 4)));
  ASSERT_TRUE(dat::OpenArchive(Put(HandMade("abc", records))));
  ASSERT_EQ(dat::DatPack.Count, kRecords);
  ASSERT_EQ(dat::DatPack.Entries->size(), static_cast<size_t>(kRecords));
  for (int i = 0; i < kRecords; ++i) {
    const dat::TData& e = dat::EntryAt(i);
    const std::string name = nameOf(i);
    ASSERT_EQ(e.NameLen, name.size()) << i;
    ASSERT_EQ(std::string(e.Name), name) << i;
    ASSERT_EQ(e.Size, i) << i;
    ASSERT_EQ(e.Offset, dat::kHeaderSize + i % 3) << i;
    ASSERT_EQ(e.Scrambled, i % 4) << i;
  }
  // Names repeat every 256 records: the later of equal names is found.
  const int last = (kRecords - 1) / 256 * 256;
  EXPECT_EQ(dat::FindEntry(nameOf(0)), last);
  EXPECT_EQ(dat::FindEntry(nameOf(1)), last + 1);
}

// The installation run opens the archive that the start-up read and closed: whatever the file
// holds then is what it reads, also after a rewrite of the same size with the same times.
TEST_F(DatPackTest, ReopeningReadsTheFileAsItIsNow) {
  const std::string one = dat::BuildArchive({{"a", "1", false}});
  const std::string two = dat::BuildArchive({{"a", "1", false}, {"x", "2", false}});
  // One letter differs and the length is the same, so with the times put back neither the size nor
  // the date of the file tells the two archives apart.
  const std::string renamed = dat::BuildArchive({{"b", "1", false}});
  ASSERT_EQ(renamed.size(), one.size());
  struct Change {
    const char* what;
    const std::string& after;
    std::vector<std::string> names;
  };
  const Change changes[] = {
      {"grown", two, {"a", "x"}},
      {"same size and times, other name", renamed, {"b"}},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const std::string path = Put(one);
    SetFixedWriteTime(path);
    ASSERT_TRUE(dat::OpenArchive(path));
    dat::CloseArchive();
    WriteBytes(path, c.after);
    // Puts the same time back after the rewrite. A directory remembered by path, size and time
    // would now be taken for current, and the names below would be the old ones.
    SetFixedWriteTime(path);
    ASSERT_TRUE(dat::OpenArchive(path));
    ASSERT_EQ(dat::DatPack.Count, static_cast<int>(c.names.size()));
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(dat::EntryAt(static_cast<int>(i)).Name, c.names[i]);
      EXPECT_EQ(dat::FindEntry(c.names[i]), static_cast<int>(i));
    }
    // Picks a name that must be missing: "a" went away with the renaming, and "b" was never in the
    // grown archive.
    EXPECT_EQ(dat::FindEntry(c.after == renamed ? "a" : "b"), -1);
    dat::CloseArchive();
  }
}

TEST_F(DatPackTest, AFailedOpenKeepsNothingForTheNext) {
  std::string cut = dat::BuildArchive({{"a", "1", false}, {"bb", "2", false}});
  // Takes away the flag of the last record, so the failure comes after the first record has been
  // read.
  cut.pop_back();
  const std::string path = Put(cut);
  // Both attempts open the same untouched file, so the second would show anything that the first
  // had left behind. ExpectOpenFails would write the file anew each time.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      dat::OpenArchive(path);
      ADD_FAILURE() << "opened on attempt " << attempt;
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), dat::kArchiveInitError);
    }
    ExpectClosed();
  }
}

TEST_F(DatPackTest, LaterOfTwoEqualNamesWins) {
  ASSERT_TRUE(dat::OpenArchive(Put(dat::BuildArchive(
      {{"a.txt", "first", false}, {"b", "", false}, {"a.txt", "second", false}}))));
  EXPECT_EQ(dat::FindEntry("a.txt"), 2);
  EXPECT_EQ(Extract(dat::FindEntry("A.TXT")), "second");
}

TEST_F(DatPackTest, LookupComparesWithTheLowerCasedRequest) {
  ASSERT_TRUE(dat::OpenArchive(
      Put(dat::BuildArchive({{"readme.txt", "lower", false}, {"Readme.txt", "mixed", false}}))));
  // The request is lowered while the stored names are compared as they stand. If both were
  // lowered, the two names would be equal and the later one, index 1, would win.
  EXPECT_EQ(dat::FindEntry("README.TXT"), 0);
  EXPECT_EQ(dat::FindEntry("Readme.txt"), 0);  // the stored Readme.txt is never found by name
}

TEST_F(DatPackTest, EmptyNameIsAnEntryToo) {
  ASSERT_TRUE(
      dat::OpenArchive(Put(dat::BuildArchive({{"x", "1", false}, {"", "nameless", false}}))));
  EXPECT_EQ(dat::EntryAt(1).NameLen, 0);
  EXPECT_EQ(dat::EntryAt(1).Name, "");
  EXPECT_EQ(dat::FindEntry(""), 1);
  EXPECT_EQ(Extract(1), "nameless");
}

TEST_F(DatPackTest, NameBytesAreKeptExactlyIncludingZeros) {
  // The length is given because a construction from the C string alone would stop at the zero
  // after "a".
  const std::string name("a\0B", 3);
  ASSERT_TRUE(dat::OpenArchive(Put(HandMade("", {dat::EncodeRecord(name, 0, 15, 0)}))));
  EXPECT_EQ(dat::EntryAt(0).Name, name);
  EXPECT_EQ(dat::FindEntry(name), -1);  // the request is lower-cased, the stored B is not
  EXPECT_EQ(dat::FindEntry(std::string("a\0b", 3)), -1);
}

TEST_F(DatPackTest, OnlyFlagOneMeansScrambled) {
  const std::string data = "plain";
  std::vector<std::string> records;
  // All four records point at the same five bytes; runs may overlap, and only the flag decides
  // what comes out.
  for (uint8_t flag : {0, 2, 0xFF}) records.push_back(dat::EncodeRecord("p", 5, 15, flag));
  records.push_back(dat::EncodeRecord("s", 5, 15, 1));
  ASSERT_TRUE(dat::OpenArchive(Put(HandMade(data, records))));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Extract(i), "plain") << i;
  // The data is stored plain, so descrambling it for flag 1 gives the scrambled form.
  EXPECT_EQ(Extract(3), Scramble("plain"));
}

TEST_F(DatPackTest, SizeZeroGivesAnEmptyStreamScrambledOrNot) {
  ASSERT_TRUE(dat::OpenArchive(Put(dat::BuildArchive({{"a", "", false}, {"b", "", true}}))));
  EXPECT_EQ(Extract(0), "");
  EXPECT_EQ(Extract(1), "");
  EXPECT_EQ(Stream(0), "");
  EXPECT_EQ(Stream(1), "");
}

// A run outside the data area, between the header and the directory: a broken entry, which
// both routes refuse with the read error before reading a byte, while its neighbours stay
// readable.
struct BrokenRun {
  // Becomes part of the test's name, where googletest takes only letters, digits and underscores.
  const char* label;
  int64_t size;
  int64_t offset;
};

class BrokenRunTest : public DatPackTest, public ::testing::WithParamInterface<BrokenRun> {};

TEST_P(BrokenRunTest, IsAReadErrorOnBothRoutesAndTheOthersStayReadable) {
  // Data "0123456789" at 15..25, the directory from 25.
  const BrokenRun& c = GetParam();
  const std::string archive =
      HandMade("0123456789", {dat::EncodeRecord("good", 4, 17, 0),
                              dat::EncodeRecord("broken", c.size, c.offset, 1),
                              dat::EncodeRecord("last", 10, 15, 0)});
  // The open succeeds despite the broken run: runs are judged entry by entry when they are used.
  ASSERT_TRUE(dat::OpenArchive(Put(archive)));
  EXPECT_THROW(dat::CheckEntryRun(1), rtl::EReadError);
  rtl::TMemoryStream dest;
  try {
    dat::ExtractEntry(dest, 1);
    ADD_FAILURE() << "extracted";
  } catch (const rtl::EReadError& e) {
    EXPECT_EQ(e.Message(), rtl::kStreamReadError);
  }
  EXPECT_EQ(dest.Size(), 0);
  rtl::TMemoryStream streamed;
  EXPECT_THROW(dat::CopyEntryTo(streamed, 1, nullptr), rtl::EReadError);
  EXPECT_EQ(streamed.Size(), 0);
  // "good" takes 4 bytes from 17, two places into the data that starts at 15, hence "2345".
  EXPECT_EQ(Extract(0), "2345");
  EXPECT_EQ(Stream(2), "0123456789");
}

// The data ends at 25, so 11 bytes from 15 reach 26, one too far. Without its top byte the size
// 0x7F000004 would be 4, a run that fits. In the last case offset and size add up to 0xFFFFFFEF,
// which is negative in 32 signed bits, so the sum has to be made in a wider type.
INSTANTIATE_TEST_SUITE_P(Reader, BrokenRunTest,
                         ::testing::Values(BrokenRun{"OneByteIntoTheDirectory", 11, 15},
                                           BrokenRun{"StartsInTheDirectory", 1, 25},
                                           BrokenRun{"PastTheEndOfTheFile", 1000, 15},
                                           BrokenRun{"EntirelyPastTheEnd", 7, 100000},
                                           BrokenRun{"TopByteOfTheSizeSet", 0x7F000004, 17},
                                           BrokenRun{"InsideTheHeader", 4, 3},
                                           BrokenRun{"EndBeyondTwoGiB", 0x7FFFFFFF, 0x7FFFFFF0}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DatPackTest, RunsThatFillTheDataAreaExactlyAreRead) {
  // "all" ends at 15 + 10 = 25 and "tail" at 24 + 1 = 25, exactly where the directory begins. An
  // entry of size zero has no bytes to place, so its offset of 100000 does no harm.
  const std::string archive = HandMade(
      "0123456789", {dat::EncodeRecord("all", 10, 15, 0), dat::EncodeRecord("tail", 1, 24, 0),
                     dat::EncodeRecord("empty anywhere", 0, 100000, 1)});
  ASSERT_TRUE(dat::OpenArchive(Put(archive)));
  EXPECT_EQ(Extract(0), "0123456789");
  EXPECT_EQ(Stream(1), "9");
  EXPECT_EQ(Extract(2), "");
  EXPECT_EQ(Stream(2), "");
}

// Cuts the file at path to size while the archive holds it open (it shares reading and
// writing), as another program or a medium that goes away would.
void Shrink(const std::string& path, int64_t size) {
#ifdef _WIN32
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER at;
  at.QuadPart = size;
  // SetEndOfFile cuts at the handle's current position, so the pointer must be moved first; if the
  // move fails, && keeps the cut from happening elsewhere.
  EXPECT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h));
  CloseHandle(h);
#else
  ASSERT_EQ(::truncate(rtl::ToPosixPath(path).c_str(), static_cast<off_t>(size)), 0);
#endif
}

TEST_F(DatPackTest, AFileThatShrinksUnderAnEntryIsAReadErrorNotZeros) {
  const std::string path =
      Put(dat::BuildArchive({{"big", Pattern(3 * kChunk), false}, {"next", "x", true}}));
  ASSERT_TRUE(dat::OpenArchive(path));
  rtl::TMemoryStream streamed;
  bool shrunk = false;
  EXPECT_THROW(dat::CopyEntryTo(streamed, 0,
                                [&] {
                                  // Runs between the first and the second chunk. The file is then
                                  // one and a half chunks long, so the second chunk is there only
                                  // in part and must not be written at all. The flag limits the
                                  // cut to one time.
                                  if (!shrunk) Shrink(path, kChunk + kChunk / 2);
                                  shrunk = true;
                                }),
               rtl::EReadError);
  EXPECT_EQ(streamed.Size(), kChunk);  // the first chunk only, no zeros after it
  rtl::TMemoryStream whole;
  EXPECT_THROW(dat::ExtractEntry(whole, 0), rtl::EReadError);
  EXPECT_EQ(whole.Size(), 0) << "a failed extraction leaves no bytes";
  EXPECT_THROW(Extract(0), rtl::EReadError);
  // "next" lies behind the three chunks of "big", so its byte went with the cut as well.
  EXPECT_THROW(Extract(1), rtl::EReadError);
}

TEST_F(DatPackTest, OffsetOfTwoGiBOrMoreIsAReadErrorAndTheArchiveStaysOpen) {
  ASSERT_TRUE(dat::OpenArchive(Put(HandMade("x", {dat::EncodeRecord("a", 1, int64_t{0x80000000}, 0),
                                                  dat::EncodeRecord("b", 1, 15, 0)}))));
  // The inner try looks at the message and throws the error on, so that EXPECT_THROW can still
  // check its type.
  EXPECT_THROW(
      {
        try {
          Extract(0);
        } catch (const rtl::EReadError& e) {
          EXPECT_EQ(e.Message(), rtl::kStreamReadError);
          throw;
        }
      },
      rtl::EReadError);
  EXPECT_THROW(Stream(0), rtl::EReadError);
  EXPECT_EQ(Extract(1), "x");
}

// A Size with bit 31 set is negative as read: every route fails it as out of memory before a
// byte is read, scrambled or not, and the other entries stay readable.
TEST_F(DatPackTest, SizeOfTwoGiBOrMoreIsOutOfMemoryAndTheArchiveStaysOpen) {
  // As signed 32-bit values these run from the smallest, -2147483648 for 0x80000000, up to -1 for
  // 0xFFFFFFFF.
  for (const int64_t size :
       {int64_t{0x80000000}, int64_t{0x80000001}, int64_t{0xFFFFFFFE}, int64_t{0xFFFFFFFF}}) {
    for (const uint8_t flag : {uint8_t{0}, dat::kScrambledFlag}) {
      SCOPED_TRACE(testing::Message() << "size 0x" << std::hex << size << " flag " << int{flag});
      ASSERT_TRUE(dat::OpenArchive(Put(HandMade(
          "x", {dat::EncodeRecord("a", size, 15, flag), dat::EncodeRecord("b", 1, 15, 0)}))));
      EXPECT_EQ(dat::EntryAt(0).Size, static_cast<int32_t>(static_cast<uint32_t>(size)));
      EXPECT_LT(dat::EntryAt(0).Size, 0);
      // The kind of error depends on the field: a size with bit 31 set is out of memory, whereas
      // an offset with bit 31 set is a read error.
      ExpectThrowsWithMessage<rtl::EOutOfMemory>([&] { Extract(0); }, rtl::kOutOfMemory);
      EXPECT_THROW(Stream(0), rtl::EOutOfMemory);
      EXPECT_THROW(dat::CheckEntryRun(0), rtl::EOutOfMemory);
      EXPECT_EQ(Extract(1), "x");
      dat::CloseArchive();
    }
  }
}

TEST_F(DatPackTest, IndexOutsideTheDirectoryIsAListError) {
  ASSERT_TRUE(dat::OpenArchive(Put(dat::BuildArchive({{"a", "x", false}}))));
  ExpectThrowsWithMessage<rtl::EListError>([&] { dat::EntryAt(5); },
                                           "List index out of bounds (5)");
  rtl::TMemoryStream dest;
  // With one entry, index 1 is the first that is out of range.
  EXPECT_THROW(dat::ExtractEntry(dest, 1), rtl::EListError);
  EXPECT_THROW(dat::CopyEntryTo(dest, 1, nullptr), rtl::EListError);
}

TEST_F(DatPackTest, NegativeIndexLeavesTheDestinationUntouched) {
  ASSERT_TRUE(dat::OpenArchive(Put(dat::BuildArchive({{"a", "x", false}}))));
  rtl::TMemoryStream dest;
  dest.WriteBuffer("keep", 4);
  // -1 is what FindEntry gives for a name it does not find, so its result can be passed on
  // directly: nothing is written and nothing is thrown.
  dat::ExtractEntry(dest, -1);
  dat::CopyEntryTo(dest, -1, nullptr);
  EXPECT_EQ(dest.ToString(), "keep");
  EXPECT_EQ(dest.Position(), 4);
}

TEST_F(DatPackTest, CloseArchiveForgetsTheDirectoryButKeepsBaseDir) {
  ASSERT_TRUE(dat::OpenArchive(Put(dat::BuildArchive({{"a", "x", false}}))));
  dat::CloseArchive();
  ExpectClosed();
  EXPECT_EQ(dat::FindEntry("a"), -1);
  EXPECT_EQ(dat::DatPack.BaseDir, dir_.Path());
  dat::CloseArchive();  // harmless when already closed
  ExpectClosed();
}

TEST_F(DatPackTest, MissingPathReturnsFalseAndKeepsTheOpenArchive) {
  ASSERT_TRUE(dat::OpenArchive(Put(dat::BuildArchive({{"a", "kept", false}}))));
  EXPECT_FALSE(dat::OpenArchive(dir_.File("missing.dat")));
  EXPECT_FALSE(dat::OpenArchive(dir_.Path()));  // a folder is no file
  // BaseDir has moved to the program's folder although the old archive is still open, so from here
  // on it does not tell where that archive lies.
  EXPECT_EQ(dat::DatPack.BaseDir, uUtils::GetExeDir());
  EXPECT_EQ(dat::DatPack.Count, 1);
  EXPECT_EQ(Extract(dat::FindEntry("a")), "kept");
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(DatPackTest, FailedOpenClosesTheArchiveThatWasOpen) {
  ASSERT_TRUE(dat::OpenArchive(Put(dat::BuildArchive({{"a", "x", false}}), "good.dat")));
  // Here the file exists and has the right signature but nothing after it. Unlike a missing path,
  // a file that fails to open costs the archive that was open before.
  ExpectOpenFails("BMA");
  EXPECT_EQ(dat::FindEntry("a"), -1);
}

TEST_F(DatPackTest, ReopeningReplacesTheDirectory) {
  const std::string first = Put(dat::BuildArchive({{"a", "1", false}}), "one.dat");
  const std::string second =
      Put(dat::BuildArchive({{"b", "2", false}, {"c", "3", false}}), "two.dat");
  ASSERT_TRUE(dat::OpenArchive(first));
  ASSERT_TRUE(dat::OpenArchive(second));
  EXPECT_EQ(dat::DatPack.Count, 2);
  EXPECT_EQ(dat::FindEntry("a"), -1);
  EXPECT_EQ(dat::DatPack.FileName, second);
}

// Streaming gives exactly ExtractEntry's bytes for sizes around the chunk boundaries.
struct StreamCase {
  int64_t size;
  bool scrambled;
  // Calls expected between chunks, one fewer than the chunks: 3 * kChunk + 5 takes four chunks and
  // gives 3, kChunk + 1 gives 1, and exactly one chunk or an empty entry gives 0.
  int callbacks;
};

// googletest prints a failing case's parameter with this operator.
std::ostream& operator<<(std::ostream& os, const StreamCase& c) {
  os << "size " << c.size << (c.scrambled ? " scrambled" : " plain");
  return os;
}

class CopyEntryToTest : public DatPackTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(CopyEntryToTest, WritesExtractEntrysBytesInChunks) {
  const StreamCase& c = GetParam();
  const std::string content = Pattern(c.size);
  // The entry in front has the opposite flag and moves the tested run one byte on, so a flag or an
  // offset taken from the wrong record would show.
  ASSERT_TRUE(dat::OpenArchive(
      Put(dat::BuildArchive({{"head", "h", !c.scrambled}, {"e", content, c.scrambled}}))));
  // Starts at -1, a value that no copy can give, so that a count which was never set does not pass
  // for 0.
  int callbacks = -1;
  const std::string streamed = Stream(1, &callbacks);
  EXPECT_EQ(callbacks, c.callbacks);
  ASSERT_EQ(streamed.size(), content.size());
  EXPECT_TRUE(streamed == content);
  EXPECT_TRUE(streamed == Extract(1));
}

// Through the run's pipeline (a thread writes while the next chunk is read): the same bytes,
// the same callbacks, for each of two entries copied one after the other by one pipeline.
TEST_P(CopyEntryToTest, WritesTheSameBytesThroughTheRunsPipeline) {
  const StreamCase& c = GetParam();
  const std::string content = Pattern(c.size);
  ASSERT_TRUE(dat::OpenArchive(
      Put(dat::BuildArchive({{"e", content, c.scrambled}, {"f", content, !c.scrambled}}))));
  // One pipeline serves both entries. The second has the opposite flag, so descrambling that was
  // carried over from the first would spoil its bytes.
  dat::TCopyPipeline pipeline;
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    rtl::TMemoryStream target;
    int callbacks = 0;
    dat::CopyEntryTo(pipeline, target, index, [&callbacks] { ++callbacks; });
    EXPECT_EQ(callbacks, c.callbacks);
    // Checked directly after the copy returns: by then the writing thread must have finished the
    // last chunk.
    ASSERT_EQ(target.Size(), c.size);
    EXPECT_TRUE(target.ToString() == content);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CopyEntryToTest,
    ::testing::Values(StreamCase{0, false, 0}, StreamCase{0, true, 0}, StreamCase{1, false, 0},
                      StreamCase{1, true, 0}, StreamCase{kChunk - 1, true, 0},
                      StreamCase{kChunk, false, 0}, StreamCase{kChunk, true, 0},
                      StreamCase{kChunk + 1, false, 1}, StreamCase{kChunk + 1, true, 1},
                      StreamCase{3 * kChunk + 5, false, 3}, StreamCase{3 * kChunk + 5, true, 3}),
    [](const auto& info) {
      return "Size" + std::to_string(info.param.size) +
             (info.param.scrambled ? "Scrambled" : "Plain");
    });

TEST_F(DatPackTest, StreamingARunPastTheEndWritesNoChunkAtAll) {
  // A run of 2.5 chunks of which only the first ~1.2 chunks (data and directory) lie in the file.
  const int64_t size = 2 * kChunk + kChunk / 2;
  // The first chunk could be read in full, so an empty destination shows that the whole run is
  // checked before the first chunk is copied.
  ASSERT_TRUE(dat::OpenArchive(
      Put(HandMade(Pattern(kChunk + kChunk / 5), {dat::EncodeRecord("e", size, 15, 1)}))));
  rtl::TMemoryStream dest;
  int callbacks = 0;
  EXPECT_THROW(dat::CopyEntryTo(dest, 0, [&callbacks] { ++callbacks; }), rtl::EReadError);
  EXPECT_EQ(dest.Size(), 0);
  EXPECT_EQ(callbacks, 0);
}

TEST_F(DatPackTest, StreamingAppendsAtTheDestinationsPosition) {
  ASSERT_TRUE(dat::OpenArchive(Put(dat::BuildArchive({{"e", "abc", true}}))));
  rtl::TMemoryStream dest;
  dest.WriteBuffer(">>", 2);
  // A null callback is allowed and simply means that nothing is called between chunks.
  dat::CopyEntryTo(dest, 0, nullptr);
  EXPECT_EQ(dest.ToString(), ">>abc");
}

// The copy stops on the read error while the last chunk's write may still be under way: that
// write still ends whole, before the copy returns.
TEST_F(DatPackTest, StreamingBehindStopsWhenACallbackClosesTheArchive) {
  const std::string content = Pattern(3 * kChunk);
  ASSERT_TRUE(dat::OpenArchive(Put(dat::BuildArchive({{"e", content, true}}))));
  rtl::TMemoryStream target;
  dat::TCopyPipeline pipeline;
  int callbacks = 0;
  EXPECT_THROW(dat::CopyEntryTo(pipeline, target, 0,
                                [&callbacks] {
                                  // Three chunks have two gaps, and the archive is closed in the
                                  // second. Two chunks have been handed over by then, and the
                                  // third can no longer be read.
                                  if (++callbacks == 2) dat::CloseArchive();
                                }),
               rtl::EReadError);
  ASSERT_EQ(target.Size(), 2 * kChunk);
  EXPECT_TRUE(target.ToString() == content.substr(0, 2 * kChunk));
}

TEST_F(DatPackTest, StreamingStopsWhenACallbackClosesTheArchive) {
  ASSERT_TRUE(dat::OpenArchive(Put(dat::BuildArchive({{"e", Pattern(3 * kChunk), false}}))));
  rtl::TMemoryStream dest;
  // Closes at the first gap, so exactly one chunk has been written.
  EXPECT_THROW(dat::CopyEntryTo(dest, 0, [] { dat::CloseArchive(); }), rtl::EReadError);
  EXPECT_EQ(dest.Size(), kChunk);
}

TEST_F(DatPackTest, StreamingStopsWhenACallbackReopensTheArchive) {
  const std::string path = Put(dat::BuildArchive({{"e", Pattern(3 * kChunk), false}}));
  ASSERT_TRUE(dat::OpenArchive(path));
  rtl::TMemoryStream dest;
  // The path and the contents are the same as before, yet the copy must not go on: it belongs to
  // the archive that was open when it started, not to the new one.
  EXPECT_THROW(dat::CopyEntryTo(dest, 0, [&path] { dat::OpenArchive(path); }), rtl::EReadError);
}

// The session closes the archive when its operation ends normally and leaves it open when an
// error ends the operation early.
TEST_F(DatPackTest, SessionClosesOnTheNormalWayOutOnly) {
  const std::string path = Put(dat::BuildArchive({{"a", "x", false}}));
  {
    const dat::TArchiveSession session(path);
    EXPECT_TRUE(session.Opened());
    EXPECT_EQ(dat::DatPack.Count, 1);
  }
  ExpectClosed();

  // The error is thrown while the session is alive, so its destructor runs as part of the
  // unwinding and has to leave the archive alone.
  EXPECT_THROW(
      {
        const dat::TArchiveSession session(path);
        throw rtl::EReadError(rtl::kStreamReadError);
      },
      rtl::EReadError);
  EXPECT_EQ(dat::DatPack.Count, 1) << "an error that leaves the operation leaves the archive open";
  EXPECT_EQ(dat::DatPack.FileName, path);

  {
    // Close ends the session early. The destructor then finds nothing left to close, and the state
    // stays closed after the block.
    dat::TArchiveSession session(path);
    session.Close();
    ExpectClosed();
  }
  ExpectClosed();
}

// A session that found no file opened nothing and closes nothing; a failed open passes its
// error through with the archive closed.
TEST_F(DatPackTest, SessionWithoutAFileLeavesTheStateAndAFailedOpenThrows) {
  const std::string path = Put(dat::BuildArchive({{"a", "x", false}}));
  ASSERT_TRUE(dat::OpenArchive(path));
  {
    const dat::TArchiveSession session(dir_.File("missing.dat"));
    EXPECT_FALSE(session.Opened());
  }
  // The earlier archive was opened outside the session, so the end of the session must not close
  // it.
  EXPECT_EQ(dat::DatPack.FileName, path);
  EXPECT_EQ(dat::DatPack.Count, 1);

  const std::string broken = Put("XYZ and more", "broken.dat");
  ExpectThrowsWithMessage<rtl::Exception>([&] { const dat::TArchiveSession session(broken); },
                                          dat::kArchiveInitError);
  // The archive opened at the start of the test is gone too, because the failed open closes
  // whatever was open.
  ExpectClosed();
}

}  // namespace
