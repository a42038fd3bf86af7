// Malformed archives through the real Setup.exe: every malformation that the reader tells
// apart ends in the dialogs the installer defines, the window still appears, the process
// ends with exit code 0, and nothing outside the install folder changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "archive/writer/DatWriter.h"
#include "tests/harness/uidriver/Actions.h"
#include "tests/harness/uidriver/WindowQuery.h"
#include "tests/hostile/HostileTest.h"

namespace hostile {
namespace {

using namespace uidriver;

const std::string kOptions = OptionsText("Broken", "{cur}target");

// An archive whose data area holds options.setup.txt and "first" at offset 15, followed by
// the given directory records: the options entry, then the records of the case.
std::string WithRecords(const std::string& records) {
  const std::string data = kOptions + "first";
  const auto size = static_cast<int64_t>(kOptions.size());
  return dat::EncodeHeader(15 + static_cast<int64_t>(data.size())) + data +
         dat::EncodeRecord("options.setup.txt", size, 15, 0) +
         dat::EncodeRecord("first.txt", 5, 15 + size, 0) + records;
}

std::string Valid() {
  return dat::BuildArchive({{"options.setup.txt", kOptions, false}, {"a.txt", "a", true}});
}

std::string HeaderWithDirectoryAt(uint64_t dirOffset, const std::string& rest) {
  return dat::EncodeHeader(static_cast<int64_t>(dirOffset)) + rest;
}

// An entry of 1000 bytes from offset 15, in a file much shorter than that.
std::string RunPastEnd() { return WithRecords(dat::EncodeRecord("past.bin", 1000, 15, 0)); }
// Where "first" is stored: its run ends where the directory begins.
const int64_t kFirstOffset = 15 + static_cast<int64_t>(kOptions.size());

enum class Run { CloseAtOnce, InstallCompletes, InstallStops };

struct Malformed {
  const char* label;
  std::string bytes;
  std::vector<ExpectedDialog> startup;  // before the window appears
  std::string caption;                  // of the window after start-up
  std::string folderField;  // "{box}": the installer's folder, "{target}": the install folder
  Run run;
  std::string installError;                  // the error report that stops the run
  std::map<std::string, std::string> files;  // what the install folder holds afterwards
};

void PrintTo(const Malformed& c, std::ostream* os) { *os << c.label; }

std::vector<Malformed> MalformedArchives() {
  const ExpectedDialog signature{kTitle, kBadSignature, false};
  const ExpectedDialog initFailed{kTitle, kArchiveInitFailed, true};
  const ExpectedDialog noOptions{kTitle, kOptionsNotFound, false};
  const std::string options = kOptions;
  return {
      // An empty file is an archive without entries: no options, nothing to install.
      {"ZeroBytes", "", {noOptions}, "game", "{box}", Run::InstallCompletes, "", {}},
      {"BadSignatureFirstByte",
       "X" + Valid().substr(1),
       {signature, initFailed},
       kTitle,
       "",
       Run::CloseAtOnce,
       "",
       {}},
      {"BadSignatureLastByte",
       "BMX" + Valid().substr(3),
       {signature, initFailed},
       kTitle,
       "",
       Run::CloseAtOnce,
       "",
       {}},
      {"ShorterThanSignature", "BM", {signature, initFailed}, kTitle, "", Run::CloseAtOnce, "", {}},
      // The missing header bytes count as zero: the directory offset is 5, inside the file,
      // and the record read there does not fit.
      {"HeaderCutShort",
       std::string("BMA\0\0\0\0\x05", 8),
       {initFailed},
       kTitle,
       "",
       Run::CloseAtOnce,
       "",
       {}},
      {"RecordCutShort",
       Valid().substr(0, Valid().size() - 3),
       {initFailed},
       kTitle,
       "",
       Run::CloseAtOnce,
       "",
       {}},
      {"RecordNameCutShort",
       Valid() + std::string(1, '\x40') + "abc",
       {initFailed},
       kTitle,
       "",
       Run::CloseAtOnce,
       "",
       {}},
      {"DirectoryAtEndOfFile",
       HeaderWithDirectoryAt(15, ""),
       {initFailed},
       kTitle,
       "",
       Run::CloseAtOnce,
       "",
       {}},
      {"DirectoryPastEndOfFile",
       HeaderWithDirectoryAt(4096, kOptions),
       {initFailed},
       kTitle,
       "",
       Run::CloseAtOnce,
       "",
       {}},
      {"DirectoryOffsetBit31",
       HeaderWithDirectoryAt(0x8000000FULL, dat::EncodeRecord("a", 0, 15, 0)),
       {initFailed},
       kTitle,
       "",
       Run::CloseAtOnce,
       "",
       {}},
      // Only the low 32 bits position the directory: this one is read at 15 + options.
      {"DirectoryOffsetHighHalfIgnored",
       HeaderWithDirectoryAt((1ULL << 32) + 15 + options.size(), options) +
           dat::EncodeRecord("options.setup.txt", static_cast<int64_t>(options.size()), 15, 0),
       {},
       "Broken",
       "{target}",
       Run::InstallCompletes,
       "",
       {{"options.setup.txt", options}}},
      {"EntrySizeBit31",
       WithRecords(dat::EncodeRecord("big.bin", 0x80000000LL, 15, 0)),
       {},
       "Broken",
       "{target}",
       Run::InstallStops,
       "Out of memory.",
       {{"options.setup.txt", options}, {"first.txt", "first"}}},
      {"EntryOffsetBit31",
       WithRecords(dat::EncodeRecord("far.bin", 4, 0x80000000LL, 0)),
       {},
       "Broken",
       "{target}",
       Run::InstallStops,
       "Stream read error.",
       {{"options.setup.txt", options}, {"first.txt", "first"}}},
      // A run that leaves the data area is a broken entry: the run stops before its file, as it
      // does for any read error, instead of making up the bytes the archive does not hold.
      {"EntryRunPastEndOfFile",
       RunPastEnd(),
       {},
       "Broken",
       "{target}",
       Run::InstallStops,
       "Stream read error.",
       {{"options.setup.txt", options}, {"first.txt", "first"}}},
      // One flipped byte: the top byte of a size set to 0x7f would ask for 2 GB.
      {"EntrySizeTopByteFlipped",
       WithRecords(dat::EncodeRecord("big.bin", 0x7F000005LL, kFirstOffset, 0)),
       {},
       "Broken",
       "{target}",
       Run::InstallStops,
       "Stream read error.",
       {{"options.setup.txt", options}, {"first.txt", "first"}}},
      // Inside the file, but reaching from the data into the directory.
      {"EntryRunIntoTheDirectory",
       WithRecords(dat::EncodeRecord("dir.bin", 6, kFirstOffset, 0)),
       {},
       "Broken",
       "{target}",
       Run::InstallStops,
       "Stream read error.",
       {{"options.setup.txt", options}, {"first.txt", "first"}}},
  };
}

class MalformedArchiveTest : public HostileTest, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedArchiveTest, EndsInTheDefinedReportAndChangesNothingOutside) {
  const Malformed& c = GetParam();
  WriteArchive(c.bytes);
  auto run = StartAndPrepare("", c.startup);
  ASSERT_TRUE(run);
  const MainWindow& w = run->window;
  EXPECT_EQ(TextOf(w.window), c.caption);
  std::string field = c.folderField;
  if (field == "{box}") field = box_.Dir();
  if (field == "{target}") field = InstallFolder();
  EXPECT_EQ(TextOf(w.edDir), field);

  const std::string root = InstallFolder() + "\\";
  if (c.run == Run::CloseAtOnce) {
    Click(w.butClose);
  } else {
    ASSERT_TRUE(SetText(w.edDir, InstallFolder()));
    Click(w.butInstall);
    if (c.run == Run::InstallStops) {
      ASSERT_NO_FATAL_FAILURE(AnswerDialogs(run->process, {{kTitle, c.installError, true}}));
      ExpectStoppedWithControlsDisabled(w);
      PostClose(w.window);
    }
  }
  EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
  if (c.run == Run::InstallCompletes) {
    // Every entry of the directory, the files above and any skipped one, moves the bar.
    const auto count = static_cast<LONG>(c.files.size());
    EXPECT_EQ(run->progress->Positions(),
              count == 0 ? std::vector<LONG>{0} : ZeroThenOneToCountThenZero(count));
  }
  std::set<std::string> names;
  for (const auto& [name, bytes] : c.files) {
    EXPECT_EQ(e2e::ReadBytes(root + name), bytes) << name;
    names.insert(name);
  }
  EXPECT_EQ(ListTree(root), names);
  ExpectNothingChangedOutside({root});
}

INSTANTIATE_TEST_SUITE_P(Archives, MalformedArchiveTest, ::testing::ValuesIn(MalformedArchives()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hostile
