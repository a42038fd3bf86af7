/*
 * Feeds BuildOptionsResource flag values and the bytes of an options file, then checks the bytes
 * that come back or the message of the exception. A table covers merging and the choice between
 * UTF-8 and code page 1251, and separate tests cover refused input. The last test loads the result
 * into a string list and looks the values up by key. Flag values here are already in code page
 * 1251, so the function does not convert them.
 */
#include "tools/mkdat/OptionsResource.h"

#include <gtest/gtest.h>

#include "rtl/Errors.h"
#include "rtl/StringList.h"
#include "tests/support/CaseName.h"
#include "tests/tools/TempTree.h"
#include "tests/unit/support/TestSupport.h"

using mkdat::BuildOptionsResource;
using mkdat::OptionFlags;
using testing_support::Cp1251;
using testing_support::ExpectThrowsWithMessage;
using testing_support::MessageMatch;

namespace {

const std::string kGame = "\xC8\xE3\xF0\xE0";  // Игра in code page 1251

// An empty optional stands for a flag that was not given, a missing file or, in expected, no
// resource at all.
struct MergeCase {
  const char* what;
  std::optional<std::string> name;
  std::optional<std::string> dirInstall;
  std::optional<std::string> file;
  std::optional<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the label where it would otherwise
// dump the raw bytes of the struct.
void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.what; }

class BuildOptions : public ::testing::TestWithParam<MergeCase> {};

// Both sides are optionals, so "no resource" equals only std::nullopt: an empty string returned
// for the first row would fail.
TEST_P(BuildOptions, GivesTheExpectedBytes) {
  const MergeCase& c = GetParam();
  OptionFlags flags;
  flags.name = c.name;
  flags.dirInstall = c.dirInstall;
  EXPECT_EQ(BuildOptionsResource(flags, c.file), c.expected) << c.what;
}

// In the last row the flag removes both NAME=old and name=older and leaves a single name line, and
// the merge rewrites the bare LF ends as CR LF. Without flags a file keeps its own line ends, as
// the code page 1251 row shows. The labels become test names, so they must stay distinct.
INSTANTIATE_TEST_SUITE_P(
    Table, BuildOptions,
    ::testing::Values(
        MergeCase{"neither flags nor file", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        MergeCase{"both flags", kGame, std::string("{pfile}{name}"), std::nullopt,
                  "name=" + kGame + "\r\ndir_install={pfile}{name}\r\n"},
        MergeCase{"one flag", std::nullopt, std::string("{cur}data"), std::nullopt,
                  std::string("dir_install={cur}data\r\n")},
        MergeCase{"a code page 1251 file is kept byte for byte", std::nullopt, std::nullopt,
                  "name=" + kGame + "\ndir_install=x", "name=" + kGame + "\ndir_install=x"},
        MergeCase{"a UTF-8 file is converted", std::nullopt, std::nullopt,
                  std::string("name=\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0\r\n"),
                  "name=" + kGame + "\r\n"},
        // What only resembles UTF-8 is code page 1251 text: an overlong form, a surrogate,
        // a code point beyond U+10FFFF.
        MergeCase{"an overlong form is kept", std::nullopt, std::nullopt,
                  std::string("name=\xC0\xAF"), std::string("name=\xC0\xAF")},
        MergeCase{"a surrogate is kept", std::nullopt, std::nullopt,
                  std::string("name=\xED\xA0\x80"), std::string("name=\xED\xA0\x80")},
        MergeCase{"a code point beyond U+10FFFF is kept", std::nullopt, std::nullopt,
                  std::string("name=\xF4\x90\x80\x80"), std::string("name=\xF4\x90\x80\x80")},
        MergeCase{"a byte-order mark is dropped", std::nullopt, std::nullopt,
                  std::string("\xEF\xBB\xBFname=a\r\n"), std::string("name=a\r\n")},
        MergeCase{"flags replace the file's lines of their keys, case-blind, other lines stay",
                  kGame, std::nullopt,
                  std::string("NAME=old\ndir_install={cur}\nextra=1\nname=older"),
                  "name=" + kGame + "\r\ndir_install={cur}\r\nextra=1\r\n"}),
    test_names::CamelOf(&MergeCase::what));

// The resource holds one key=value per line, so a name of "a\nb" would come out as the line name=a
// followed by a stray line b. A lone CR counts as a break too.
TEST(BuildOptionsErrors, LineBreakInAFlagValueIsRefused) {
  for (const std::string bad : {"a\r\nb", "a\nb", "a\rb"}) {
    OptionFlags flags;
    flags.name = bad;
    SCOPED_TRACE(bad);
    ExpectThrowsWithMessage<rtl::Exception>([&] { BuildOptionsResource(flags, std::nullopt); },
                                            "--name: the value may not hold a line break");
  }
}

// Malformed sequences are kept as code page 1251, but well-formed UTF-8 is not given that
// fallback. The message names the first character that does not fit: E6 97 A5 decodes to U+65E5.
TEST(BuildOptionsErrors, UnrepresentableUtf8FileIsRefused) {
  OptionFlags none;
  // "name=日本" is well-formed UTF-8 with characters outside code page 1251.
  ExpectThrowsWithMessage<rtl::Exception>(
      [&] { BuildOptionsResource(none, std::string("name=\xE6\x97\xA5\xE6\x9C\xAC")); },
      "options.setup.txt: UTF-8 text whose character U+65E5 '\xE6\x97\xA5' "
      "has no code page 1251 form");
}

TEST(BuildOptionsErrors, Utf16FileIsRefusedWithTheReason) {
  // The installer's text ends at its first NUL: of UTF-16 "name=A" it would read "n".
  const struct {
    // Built with explicit lengths, because a string made from the bare literal would end at its
    // first NUL. Positions in the messages count from 0: name=A and CR LF take 0 to 7, so the NUL
    // is at 8.
    std::string bytes;
    const char* says;
  } cases[] = {
      {std::string("\xFF\xFEn\0a\0m\0e\0", 10), "UTF-16 text (byte-order mark FF FE)"},
      {std::string("\xFE\xFF\0n\0a\0m\0e", 10), "UTF-16 text (byte-order mark FE FF)"},
      {std::string("n\0a\0m\0e\0=\0A\0", 12),
       "NUL byte at position 1 (UTF-16 text?); the installer reads the text only up to it"},
      {std::string("name=A\r\n\0dir_install=x", 23), "NUL byte at position 8"},
  };
  OptionFlags flags;
  for (const auto& c : cases) {
    for (const bool withFlags : {false, true}) {
      if (withFlags) flags.name = "A";
      SCOPED_TRACE(c.says);
      const std::string message = ExpectThrowsWithMessage<rtl::Exception>(
          [&] { BuildOptionsResource(flags, c.bytes); }, c.says, MessageMatch::Holds);
      // rfind with start 0 can match at index 0 alone, which makes this a prefix test.
      EXPECT_EQ(message.rfind("options.setup.txt: ", 0), 0u) << message;
    }
  }
}

TEST(BuildOptionsResult, InstallerReadsTheFlagValues) {
  OptionFlags flags;
  flags.name = Cp1251("Демо-программа");
  flags.dirInstall = "{pfile}{name}";
  rtl::TStringList lines;
  // The dereference relies on a set flag always yielding a resource. The file's name=other must
  // lose to the flag, while keep=1 has no flag and survives.
  lines.SetText(*BuildOptionsResource(flags, std::string("name=other\nkeep=1\n")));
  EXPECT_EQ(lines.Values("name"), Cp1251("Демо-программа"));
  EXPECT_EQ(lines.Values("dir_install"), "{pfile}{name}");
  EXPECT_EQ(lines.Values("keep"), "1");
}

}  // namespace
