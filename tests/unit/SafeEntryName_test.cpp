#include "util/SafeEntryName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/CaseName.h"

namespace {

struct NameCase {
  std::string name;
  bool safe;
};

// Names here hold control characters and bytes outside ASCII, so they are printed in their plain
// form.
void PrintTo(const NameCase& c, std::ostream* os) { *os << test_names::Plain(c.name); }

class SafeEntryNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeEntryNameTest, Classifies) {
  EXPECT_EQ(uUtils::IsSafeEntryName(GetParam().name), GetParam().safe)
      << "name: [" << GetParam().name << "]";
}

// Windows drops dots and spaces at the end of a name, so ".. \x" can climb like "..\x", and "aux."
// still means the device. Device names count in any letter case, in any folder and with any
// extension. A colon is refused anywhere, since it marks a drive or a stream.
const NameCase kHostile[] = {
    {"..\\x", false},
    {"../x", false},
    {"a\\..\\..\\x", false},
    {"a/../b", false},
    {"..", false},
    {"a\\..", false},
    {".. \\x", false},
    {"...\\x", false},
    {".\\x", false},
    {"a\\.\\..\\..\\x", false},
    {"a \\x", false},
    {"dir.\\x", false},
    {"C:\\x", false},
    {"C:x", false},
    {"\\x", false},
    {"/x", false},
    {"\\\\server\\share\\x", false},
    {"\\\\?\\C:\\x", false},
    {"\\\\.\\C:\\x", false},
    {"x:stream", false},
    {"sub\\x:stream:$DATA", false},
    {"CON", false},
    {"con", false},
    {"com1.txt", false},
    {"LPT9", false},
    {"NUL\\x", false},
    {"sub\\Prn.log", false},
    {"aux.", false},
    {"aux .txt", false},
    {"conin$", false},
    {"CONOUT$.x", false},
    {"", false},
    {"\\", false},
    {"/", false},
    {std::string("a\x01") + "b", false},
    {std::string("bin\\ga\tme.exe"), false},
    {std::string("a\nb"), false},
};

// Near misses that must pass: two dots inside a name, COM0 and COM10 beside the devices COM1 to
// COM9, and words that merely begin like a device. The Cyrillic bytes are above 0x7F and negative
// as signed char, yet must not count as control characters.
const NameCase kSafe[] = {
    {"bin\\game.exe", true},
    {"sub/file.txt", true},
    {"a b\\c.txt", true},
    {"options.setup.txt", true},
    {"\xC8\xE3\xF0\xE0\\\xF4\xE0\xE9\xEB.txt", true},  // Игра\файл.txt
    {".hidden", true},
    {"a..b\\c", true},
    {"COM0", true},
    {"COM10", true},
    {"console.txt", true},
    {"lpt", true},
    {"nul1\\x", true},
    {std::string(255, 'a'), true},
};

INSTANTIATE_TEST_SUITE_P(Hostile, SafeEntryNameTest, ::testing::ValuesIn(kHostile),
                         test_names::PlainOf(&NameCase::name));
INSTANTIATE_TEST_SUITE_P(Safe, SafeEntryNameTest, ::testing::ValuesIn(kSafe),
                         test_names::PlainOf(&NameCase::name));

// The install folder's device rule: the same names as for entries, in any part of a folder
// path; what else a folder may hold (a drive, "..", a trailing space) is not its concern.
TEST(SafeEntryName, FolderNamesDeviceInAnyPart) {
  const std::pair<const char*, bool> cases[] = {
      {"C:\\Games\\con", true},
      {"C:\\Games\\CON\\x", true},
      {"C:\\aux.txt\\App", true},
      {"C:/Games/Lpt1", true},
      {"D:\\com9 .log\\", true},
      {"\\\\.\\NUL", true},
      {"nul", true},
      {"C:\\Games\\App", false},
      {"C:\\Games\\..\\App", false},
      {"C:\\Games \\App ", false},
      {"C:\\console\\COM0\\lpt10", false},
      {"C:\\", false},
      {"", false},
  };
  for (const auto& [folder, device] : cases)
    EXPECT_EQ(uUtils::NamesDevice(folder), device) << folder;
}

// The loop stops at 252 characters, which is 84 climbs of three; the final "x" makes 253. Length
// alone is therefore no reason to refuse it, as 255 letters are accepted.
TEST(SafeEntryName, LongClimbIsUnsafe) {
  std::string name;
  while (name.size() + 3 <= 252) name += "..\\";
  name += "x";
  EXPECT_FALSE(uUtils::IsSafeEntryName(name));
}

}  // namespace
