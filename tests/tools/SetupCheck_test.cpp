// mkdat's checks of a distribution without running it: the PE resource reader that finds the
// pin in Setup.exe, mkdat verify --setup naming the region that differs, the plain verify's
// check of the digest table against the directory, and mkdat pin refusing an archive without
// options. Expected digests come from b3sum, not from our code.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "archive/codec/DatCodec.h"
#include "tests/tools/InProcess.h"
#include "tests/tools/TempTree.h"
#include "tools/mkdat/Cli.h"
#include "tools/mkdat/PeResource.h"

namespace fs = std::filesystem;
using mkdat_test::InProcess;
using mkdat_test::Outcome;
using mkdat_test::ReadFile;
using mkdat_test::TempTree;

namespace {

std::string Le16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
void Put(std::string& image, size_t at, const std::string& bytes) {
  if (image.size() < at + bytes.size()) image.resize(at + bytes.size(), '\0');
  image.replace(at, bytes.size(), bytes);
}

// The smallest PE32 file with one section, .rsrc, holding one resource of the type and name:
// laid out by hand after the PE format (MZ header, PE signature, COFF header, optional header
// with 16 data directories, section table, resource tree of three levels).
constexpr size_t kPeAt = 64, kOptionalAt = kPeAt + 24, kSectionAt = kOptionalAt + 224;
constexpr size_t kRsrcAt = 0x200;
constexpr uint32_t kRsrcRva = 0x1000;

std::string MinimalPe(const std::string& data, const std::string& name = "PIN",
                      uint16_t type = 10) {
  std::string rsrc;
  Put(rsrc, 14, Le16(1));                                          // root: one id entry
  Put(rsrc, 16, Le32(type) + Le32(0x80000000u | 24));              // -> type directory
  Put(rsrc, 24 + 12, Le16(1));                                     // one named entry
  Put(rsrc, 40, Le32(0x80000000u | 88) + Le32(0x80000000u | 48));  // name at 88 -> 48
  Put(rsrc, 48 + 14, Le16(1));                                     // one language
  Put(rsrc, 64, Le32(0) + Le32(72));                               // -> data entry at 72
  std::string utf16 = Le16(static_cast<uint32_t>(name.size()));
  for (char c : name) utf16 += Le16(static_cast<uint8_t>(c));
  Put(rsrc, 88, utf16);
  const size_t dataAt = (88 + utf16.size() + 3) & ~size_t{3};
  Put(rsrc, 72,
      Le32(kRsrcRva + static_cast<uint32_t>(dataAt)) + Le32(static_cast<uint32_t>(data.size())));
  Put(rsrc, dataAt, data);
  rsrc.resize((rsrc.size() + 0x1FF) & ~size_t{0x1FF}, '\0');

  std::string image;
  Put(image, 0, "MZ");
  Put(image, 0x3C, Le32(kPeAt));
  Put(image, kPeAt, std::string("PE\0\0", 4));
  Put(image, kPeAt + 4, Le16(0x14C) + Le16(1));  // i386, one section
  Put(image, kPeAt + 20, Le16(224) + Le16(0x0102));
  Put(image, kOptionalAt, Le16(0x10B));
  Put(image, kOptionalAt + 92, Le32(16));
  Put(image, kOptionalAt + 96 + 2 * 8, Le32(kRsrcRva) + Le32(static_cast<uint32_t>(rsrc.size())));
  Put(image, kSectionAt, std::string(".rsrc\0\0\0", 8));
  Put(image, kSectionAt + 8,
      Le32(static_cast<uint32_t>(rsrc.size())) + Le32(kRsrcRva) +
          Le32(static_cast<uint32_t>(rsrc.size())) + Le32(kRsrcAt));
  Put(image, kRsrcAt, rsrc);
  return image;
}

TEST(PeResource, FindsTheResourceByTypeAndNameInAnyLetterCase) {
  const std::string image = MinimalPe("the pin");
  for (const char* name : {"PIN", "pin", "Pin"}) {
    const mkdat::PeResource r = mkdat::ReadPeResource(image, 10, name);
    EXPECT_EQ(r.status, mkdat::PeResource::Status::Found) << r.problem;
    EXPECT_EQ(r.bytes, "the pin");
  }
  EXPECT_EQ(mkdat::ReadPeResource(image, 10, "PINS").status, mkdat::PeResource::Status::Missing);
  EXPECT_EQ(mkdat::ReadPeResource(image, 3, "PIN").status, mkdat::PeResource::Status::Missing);
  EXPECT_EQ(mkdat::ReadPeResource(MinimalPe("x", "OTHER"), 10, "PIN").status,
            mkdat::PeResource::Status::Missing);
}

// Every cut of the file, and a field at each level pointing outside it: a reason, never a read
// past the end (AddressSanitizer watches) and never a resource.
TEST(PeResource, MalformedFilesGiveAReason) {
  const std::string image = MinimalPe("the pin");
  // The pin's bytes end at 103 bytes into the resources (its name ends at 96).
  const size_t dataEnd = kRsrcAt + 96 + 7;
  EXPECT_EQ(mkdat::ReadPeResource(image.substr(0, dataEnd), 10, "PIN").bytes, "the pin");
  for (size_t size = 0; size < dataEnd; size += 3) {
    const mkdat::PeResource r = mkdat::ReadPeResource(image.substr(0, size), 10, "PIN");
    EXPECT_EQ(r.status, mkdat::PeResource::Status::Malformed) << size;
    EXPECT_FALSE(r.problem.empty());
  }
  struct Change {
    const char* what;
    size_t at;
    std::string bytes;
  };
  const Change changes[] = {
      {"no MZ", 0, "ZM"},
      {"PE header past the end", 0x3C, Le32(0xFFFFFFF0u)},
      {"no PE signature", kPeAt, "PX"},
      {"65535 sections", kPeAt + 6, Le16(0xFFFF)},
      {"optional header too long", kPeAt + 20, Le16(0xFFFF)},
      {"unknown optional header", kOptionalAt, Le16(0x999)},
      {"resources in no section", kOptionalAt + 112, Le32(0x9000)},
      {"section bytes past the end", kSectionAt + 20, Le32(0x7FFFFFF0u)},
      {"65535 root entries", kRsrcAt + 12, Le16(0xFFFF) + Le16(0xFFFF)},
      {"type directory outside", kRsrcAt + 20, Le32(0x8FFFFFF0u)},
      {"name string outside", kRsrcAt + 40, Le32(0xFFFFFFF0u)},
      {"name string too long", kRsrcAt + 88, Le16(0xFFFF)},
      {"data entry where a directory is", kRsrcAt + 44, Le32(48)},
      {"directory where a data entry is", kRsrcAt + 68, Le32(0x80000000u | 72)},
      {"data past the section", kRsrcAt + 76, Le32(0x10000)},
      {"data outside every section", kRsrcAt + 72, Le32(0x50000)},
  };
  for (const Change& c : changes) {
    std::string bad = image;
    bad.replace(c.at, c.bytes.size(), c.bytes);
    const mkdat::PeResource r = mkdat::ReadPeResource(bad, 10, "PIN");
    EXPECT_EQ(r.status, mkdat::PeResource::Status::Malformed) << c.what;
    EXPECT_FALSE(r.problem.empty()) << c.what;
  }
  // A program without resources is no pinned one, and not broken either.
  std::string bare = image;
  bare.replace(kOptionalAt + 112, 4, Le32(0));
  EXPECT_EQ(mkdat::ReadPeResource(bare, 10, "PIN").status, mkdat::PeResource::Status::Missing);
}

// The BLAKE3 digest of a file by the independent b3sum.
std::string B3sum(const std::string& path) {
  std::string command = "b3sum --no-names '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe == nullptr) return {};
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  EXPECT_EQ(pclose(pipe), 0) << command;
  EXPECT_TRUE(read);
  std::string hex(line);
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == ' ')) hex.pop_back();
  EXPECT_EQ(hex.size(), 64u) << hex;
  return hex;
}

// The bytes a lower-case hexadecimal text spells.
std::string HexBytes(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// A product packed by mkdat, its Setup.exe (a PE file with the pin as its resource PIN), and
// where the regions of the archive lie.
class VerifySetup : public ::testing::Test {
 protected:
  void SetUp() override {
    t.Write("src/options.setup.txt", "name=Game\r\ndir_install={pfile}{name}\r\n");
    t.Write("src/first.txt", "first");
    t.Write("src/big.bin", std::string(300000, 'b'));  // three blocks
    ASSERT_EQ(InProcess({"pack", t.Path("src"), "-o", archive, "-q"}).code, 0);
    bytes = ReadFile(archive);
    const auto* header = reinterpret_cast<const uint8_t*>(bytes.data());
    tableAt = dat::LoadU32(header + 3);
    dirAt = dat::DirectoryStart(dat::StoredDirOffset(header));
    // The pin's digest by b3sum: of the header followed by the digest of each 256 KiB piece of
    // the directory, then of the table (one piece each here).
    ASSERT_LT(bytes.size() - dirAt, 256u * 1024);
    ASSERT_LT(dirAt - tableAt, 256u * 1024);
    t.Write("directory", bytes.substr(dirAt));
    t.Write("table", bytes.substr(tableAt, dirAt - tableAt));
    t.Write("pinned", bytes.substr(0, 15) + HexBytes(B3sum(t.Path("directory"))) +
                          HexBytes(B3sum(t.Path("table"))));
    pin = B3sum(t.Path("pinned")) + "\ngame.dat";
    t.Write("Setup.exe", MinimalPe(pin));
  }
  // The stored offset of the entry named name, found through its record.
  size_t EntryOffset(const std::string& name) const {
    const size_t record = bytes.rfind(name + "");
    return dat::LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + record + name.size() + 4);
  }
  Outcome Verify(const std::string& path) {
    return InProcess({"verify", path, "--setup", t.Path("Setup.exe")});
  }

  TempTree t;
  std::string archive = t.Path("game.dat");
  std::string bytes, pin;
  size_t tableAt = 0, dirAt = 0;
};

TEST_F(VerifySetup, TheUntouchedArchiveIsThePinnedOne) {
  const Outcome o = Verify(archive);
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_NE(o.out.find(": OK, 3 entries, "), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("; against the pin of " + t.Path("Setup.exe") + ": same\n"),
            std::string::npos)
      << o.out;
}

struct Region {
  const char* label;
  std::string said;  // the line that names the region
};

void PrintTo(const Region& r, std::ostream* os) { *os << r.label; }

class VerifySetupRegion : public VerifySetup, public ::testing::WithParamInterface<Region> {};

TEST_P(VerifySetupRegion, NamesTheRegionThatDiffers) {
  const std::string label = GetParam().label;
  std::string changed = bytes;
  std::string path = archive;
  auto flip = [&](size_t at) { changed[at] = static_cast<char>(changed[at] ^ 0x20); };
  if (label == "Header") flip(5);  // the table offset
  if (label == "Signature") flip(0);
  if (label == "Directory") flip(dirAt + 2);  // a record's name
  if (label == "Table") flip(tableAt + 4 + 40);
  if (label == "TableMagic") flip(tableAt + 1);
  if (label == "Options") flip(EntryOffset("options.setup.txt") + 2);
  if (label == "Entry") flip(EntryOffset("big.bin") + 200000);
  if (label == "FileName") path = t.Path("game (1).dat");
  t.Write(fs::path(path).filename().string(), changed);
  const Outcome o = Verify(path);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find(GetParam().said), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("; against the pin of " + t.Path("Setup.exe") + ": differs\n"),
            std::string::npos)
      << o.err;
}

INSTANTIATE_TEST_SUITE_P(
    Pin, VerifySetupRegion,
    ::testing::Values(
        Region{"Header", "error: byte 3: the header differs from the pin"},
        Region{"Signature", "error: the header differs from the pin"},
        Region{"Directory", "error: the directory differs from the pin"},
        Region{"Table",
               "error: the digest table differs from the pin (the digests of \"big.bin\"; the "
               "entries' bytes are the pinned ones)"},
        Region{"TableMagic", "error: the digest table differs from the pin (its magic)"},
        Region{"Options", "): the options (options.setup.txt) differ from the pin\n"},
        Region{"Entry", "): the entry \"big.bin\" differs from the pin\n"},
        Region{"FileName", "error: the file name differs from the pin: "}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(VerifySetup, ASetupWithoutAPinOrNoProgramFileIsNoPinnedOne) {
  t.Write("Setup.exe", MinimalPe("x", "VERSION"));
  Outcome o = Verify(archive);
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("carries no pin (no resource PIN)"), std::string::npos) << o.err;
  t.Write("Setup.exe", "not a program");
  o = Verify(archive);
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find(t.Path("Setup.exe") + ": "), std::string::npos) << o.err;
  t.Write("Setup.exe", MinimalPe(pin.substr(0, 64) + "\nsub/game.dat"));
  o = Verify(archive);
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("its resource PIN is not a pin"), std::string::npos) << o.err;
}

// The plain verify: the table checked against the directory it describes.
TEST_F(VerifySetup, PlainVerifyBlamesTheTableOrItsOffset) {
  struct Case {
    const char* what;
    size_t at;
    const char* said;
  };
  const Case cases[] = {
      {"the header's table offset", 5, "error: byte 3: the header's digest table offset is "},
      {"the table's magic", tableAt + 2, "the digest table does not begin with \"B3T1\""},
      {"a digest in the table", tableAt + 4 + 40, "or the table's digest at byte "},
  };
  for (const Case& c : cases) {
    std::string changed = bytes;
    changed[c.at] = static_cast<char>(changed[c.at] ^ 0x20);
    t.Write("game.dat", changed);
    const Outcome o = InProcess({"verify", archive});
    EXPECT_EQ(o.code, 1) << c.what;
    EXPECT_NE(o.err.find(c.said), std::string::npos) << c.what << "\n" << o.err;
    EXPECT_NE(o.err.find(": broken, "), std::string::npos) << c.what << "\n" << o.err;
  }
}

TEST(VerifyTable, APackedArchiveWithoutATableIsWarnedAbout) {
  TempTree t;
  const std::string records = dat::EncodeRecord("options.setup.txt", 7, 15, 0);
  const std::string archive = t.Write("old.dat", dat::EncodeHeader(22) + "name=Ol" + records);
  const Outcome o = InProcess({"verify", archive});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.err.find("warning: byte 3: the archive has no digest table"), std::string::npos)
      << o.err;
}

// Entries whose sizes need more digests than the data area has bytes (5,000 entries sharing one
// run of 1 MiB, 8 block digests each): refused before the table is looked for.
TEST(VerifyTable, ATableTheFileCannotHoldIsRefusedUnread) {
  TempTree t;
  const int64_t data = int64_t{1} << 20;
  std::string records = dat::EncodeRecord("options.setup.txt", data, 15, 0);
  for (int i = 1; i < 5000; ++i) records += dat::EncodeRecord("f" + std::to_string(i), data, 15, 0);
  const std::string archive =
      t.Write("huge.dat", dat::EncodeHeader(15 + data, 15) +
                              std::string(static_cast<size_t>(data), 'x') + records);
  const Outcome o = InProcess({"verify", archive});
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("error: byte 3: the directory's entries need a digest table of 1280004 "
                       "bytes, more than the 1048576 bytes before the directory can hold"),
            std::string::npos)
      << o.err;
}

TEST(PinCommand, RefusesAnArchiveWithoutOptionsAndSaysHowToAddThem) {
  TempTree t;
  t.Write("src/first.txt", "first");
  const std::string archive = t.Path("game.dat");
  ASSERT_EQ(InProcess({"pack", t.Path("src"), "-o", archive, "-q"}).code, 0);
  const Outcome o = InProcess({"pin", archive, "-o", t.Path("pin")});
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("not pinned: the archive has no options entry (options.setup.txt); pack "
                       "it again with --name and --dir-install, or with an options.setup.txt "
                       "at the top of the source folder"),
            std::string::npos)
      << o.err;
  EXPECT_FALSE(fs::exists(t.Path("pin")));
  ASSERT_EQ(InProcess({"pack", t.Path("src"), "-o", archive, "-q", "--name", "G", "--dir-install",
                       "{pfile}{name}"})
                .code,
            0);
  EXPECT_EQ(InProcess({"pin", archive, "-o", t.Path("pin")}).code, 0);
}

}  // namespace
