// A distribution's Setup.exe, pinned to its archive: every way the archive beside it can
// differ from the one pinned (a byte changed anywhere the installer reads, another product's
// archive under its name, a stray archive beside it, the archive missing, cut short or grown),
// each with its message, its exit code and nothing installed past the entry that differs; and
// the untouched distribution installing byte for byte.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "archive/codec/DatCodec.h"
#include "archive/codec/PayloadPin.h"
#include "archive/writer/DatWriter.h"
#include "rtl/Streams.h"
#include "tests/harness/uidriver/Actions.h"
#include "tests/harness/uidriver/WindowQuery.h"
#include "tests/hostile/HostileTest.h"

namespace hostile {
namespace {

using namespace uidriver;

RTL_CP1251_TEXT(kDataMissing, "Не обнаружен файл с данными game.dat");
RTL_CP1251_TEXT(kDataChanged, "Файл с данными game.dat повреждён или подменён");
RTL_CP1251_TEXT(kFirstChanged, "Файл first.txt в архиве повреждён или подменён.");
RTL_CP1251_TEXT(kMiddleChanged, "Файл middle.bin в архиве повреждён или подменён.");
RTL_CP1251_TEXT(kLastChanged, "Файл last.txt в архиве повреждён или подменён.");

// Three and a bit copy pieces: its blocks are checked by the workers, the last one alone.
std::string MiddlePayload() {
  std::string bytes(3 * 1024 * 1024 + 123, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

struct Distribution {
  std::string archive;
  std::vector<dat::DirRecord> records;
  int64_t tableOffset = 0;
  int64_t dirStart = 0;
};

Distribution Pack(const std::string& name, const std::string& middle) {
  rtl::TMemoryStream out;
  dat::DatWriter writer(out, true);
  writer.AddEntry("options.setup.txt", OptionsText(name, "{cur}target"), false);
  writer.AddEntry("first.txt", "first", false);
  writer.AddEntry("middle.bin", middle, true);
  writer.AddEntry("last.txt", "last", false);
  writer.Finish();
  Distribution d{out.ToString(), writer.Records()};
  const auto* header = reinterpret_cast<const uint8_t*>(d.archive.data());
  d.tableOffset = dat::LoadU32(header + dat::kSignatureSize);
  d.dirStart = dat::DirectoryStart(dat::StoredDirOffset(header));
  return d;
}

// The pin a distribution's build gives its Setup.exe: BLAKE3 of the header, then of the digest
// of each 256 KiB piece of the directory, then of the table.
std::string PinOf(const Distribution& d) {
  const std::string& a = d.archive;
  std::string hashed = a.substr(0, dat::kHeaderSize);
  const auto addPieces = [&hashed](const std::string& region) {
    for (size_t at = 0; at < region.size(); at += 256 * 1024) {
      const std::string piece = region.substr(at, 256 * 1024);
      const dat::TDigest digest = dat::HashBytes(piece.data(), piece.size());
      hashed.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    }
  };
  addPieces(a.substr(static_cast<size_t>(d.dirStart)));
  addPieces(a.substr(static_cast<size_t>(d.tableOffset),
                     static_cast<size_t>(d.dirStart - d.tableOffset)));
  return dat::EncodePin({"game.dat", dat::HashBytes(hashed.data(), hashed.size())});
}

std::string Flipped(std::string bytes, int64_t at) {
  bytes[static_cast<size_t>(at)] ^= 0x20;
  return bytes;
}

enum class Stops { AtStartUp, InTheRun };

struct PinCase {
  const char* label;
  Stops stops;
  std::string message;
  std::set<std::string> installed;  // what stays in the install folder
};

void PrintTo(const PinCase& c, std::ostream* os) { *os << c.label; }

class PinnedArchiveTest : public HostileTest, public ::testing::WithParamInterface<PinCase> {
 protected:
  // Writes the case's archive (and whatever lies beside it) and pins Setup.exe.
  void Prepare(const std::string& label) {
    const Distribution d = Pack("Pinned", middle_);
    std::string pin = PinOf(d);
    std::string archive = d.archive;
    const auto& r = d.records;
    const std::string other = Pack("Other", "evil").archive;
    if (label == "Header") archive = Flipped(archive, 5);
    if (label == "DirectoryRecord") archive = Flipped(archive, d.dirStart + 2);
    if (label == "Options") archive = Flipped(archive, r[0].offset + 2);
    if (label == "FirstEntry") archive = Flipped(archive, r[1].offset);
    if (label == "MiddleEntry") archive = Flipped(archive, r[2].offset + 2 * 1024 * 1024 + 7);
    if (label == "LastEntry") archive = Flipped(archive, r[3].offset + 3);
    if (label == "DigestTable") archive = Flipped(archive, d.tableOffset + 40);
    if (label == "Pin") pin[10] = pin[10] == '0' ? '1' : '0';
    if (label == "OtherProduct") archive = other;
    if (label == "Truncated") archive.pop_back();
    if (label == "OneByteAppended") archive.push_back('\0');
    if (label == "StrayArchiveFirst") e2e::WriteBytes(box_.Path("0.dat"), other);
    if (label != "Missing") WriteArchive(archive);
    PinSetup(pin);
  }

  const std::string middle_ = MiddlePayload();
};

TEST_P(PinnedArchiveTest, InstallsOnlyWhatWasPinned) {
  const PinCase& c = GetParam();
  Prepare(c.label);
  const std::string root = InstallFolder() + "\\";
  if (c.stops == Stops::AtStartUp) {
    // The message before any window, then the exit code of a missing data file.
    Process setup = StartSetup();
    ASSERT_NO_FATAL_FAILURE(AnswerDialogs(setup, {{kTitle, c.message, false}}));
    EXPECT_EQ(setup.WaitExit(), std::optional<DWORD>(1));
    EXPECT_EQ(GetFileAttributesA(InstallFolder().c_str()), INVALID_FILE_ATTRIBUTES);
    ExpectNothingChangedOutside({});
    return;
  }
  auto run = StartAndPrepare("");
  ASSERT_TRUE(run);
  EXPECT_EQ(TextOf(run->window.window), "Pinned");
  Click(run->window.butInstall);
  if (c.message.empty()) {
    EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
    EXPECT_EQ(e2e::ReadBytes(root + "first.txt"), "first");
    EXPECT_EQ(e2e::ReadBytes(root + "middle.bin"), middle_);
    EXPECT_EQ(e2e::ReadBytes(root + "last.txt"), "last");
  } else {
    ASSERT_NO_FATAL_FAILURE(AnswerDialogs(run->process, {{kTitle, c.message, true}}));
    ExpectStoppedWithControlsDisabled(run->window);
    PostClose(run->window.window);
    EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
  }
  EXPECT_EQ(ListTree(root), c.installed);
  ExpectNothingChangedOutside({root});
}

const std::set<std::string> kAll = {"options.setup.txt", "first.txt", "middle.bin", "last.txt"};

INSTANTIATE_TEST_SUITE_P(
    Pin, PinnedArchiveTest,
    ::testing::Values(
        PinCase{"Untouched", Stops::InTheRun, "", kAll},
        PinCase{"StrayArchiveFirst", Stops::InTheRun, "", kAll},
        PinCase{"Header", Stops::AtStartUp, kDataChanged, {}},
        PinCase{"DirectoryRecord", Stops::AtStartUp, kDataChanged, {}},
        PinCase{"Options", Stops::AtStartUp, kDataChanged, {}},
        PinCase{"DigestTable", Stops::AtStartUp, kDataChanged, {}},
        PinCase{"Pin", Stops::AtStartUp, kDataChanged, {}},
        PinCase{"OtherProduct", Stops::AtStartUp, kDataChanged, {}},
        PinCase{"Missing", Stops::AtStartUp, kDataMissing, {}},
        PinCase{"Truncated", Stops::AtStartUp, kDataChanged, {}},
        PinCase{"OneByteAppended", Stops::AtStartUp, kDataChanged, {}},
        PinCase{"FirstEntry", Stops::InTheRun, kFirstChanged, {"options.setup.txt"}},
        PinCase{"MiddleEntry", Stops::InTheRun, kMiddleChanged, {"options.setup.txt", "first.txt"}},
        PinCase{"LastEntry",
                Stops::InTheRun,
                kLastChanged,
                {"options.setup.txt", "first.txt", "middle.bin"}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hostile
