// The texts written readably in the source compile to the code page 1251 bytes the program
// has always shown and compared: each against its bytes, given here independently.
#include "rtl/Cp1251Literal.h"

#include <gtest/gtest.h>

#include <string>

#include "archive/reader/ArchiveTexts.h"
#include "installer/Texts.h"
#include "tests/e2e/Texts.h"
#include "tests/hostile/Texts.h"
#include "tests/support/CaseName.h"

namespace {

// One text given twice: compiled is the constant the program or the tests use, bytes the same text
// spelled as hexadecimal escapes. Both are zero-ended, so a zero byte inside a text would end the
// comparison early.
struct TextCase {
  const char* name;
  const char* compiled;
  const char* bytes;
};

class CompiledText : public ::testing::TestWithParam<TextCase> {};

// Both sides become std::string first, because EXPECT_EQ on two const char* would compare the
// addresses and not the characters.
TEST_P(CompiledText, HasItsCodePage1251Bytes) {
  EXPECT_EQ(std::string(GetParam().compiled), std::string(GetParam().bytes));
}

// "Установить", "Выход", ... as the hexadecimal bytes they were first written in.
constexpr char kInstall[] = "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xE8\xF2\xFC";
constexpr char kClose[] = "\xC2\xFB\xF5\xEE\xE4";
constexpr char kChoose[] = "\xC2\xFB\xE1\xF0\xE0\xF2\xFC";
// A hexadecimal escape swallows every hex digit that follows it, so a digit or a letter from a to
// f must not come straight after one. Here a space, another escape or the end of the piece
// follows; pieces are joined only after their escapes are read.
constexpr char kGoDir[] =
    "\xCF\xE5\xF0\xE5\xE9\xF2\xE8 \xE2 \xEA\xE0\xF2\xE0\xEB\xEE\xE3 \xF1 "
    "\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xEE\xE9 \xEF\xEE\xF1\xEB\xE5 "
    "\xF3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE8";
// Expected by both the installer's and the e2e tests' constant, so the two copies of the text
// cannot drift apart unnoticed. kSignature, kCannotCreate and kTooLong each serve two rows in the
// same way.
constexpr char kNoData[] =
    "\xCD\xE5 \xEE\xE1\xED\xE0\xF0\xF3\xE6\xE5\xED \xF4\xE0\xE9\xEB \xF1 "
    "\xE4\xE0\xED\xED\xFB\xEC\xE8.";
constexpr char kSignature[] =
    "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xF1\xE8\xE3\xED\xE0\xF2\xF3\xF0\xE0 "
    "\xE0\xF0\xF5\xE8\xE2\xE0";
// This one ends without a full stop. The e2e ArchiveInitFailed row holds the same words with a
// full stop after them, so it spells out its own bytes.
constexpr char kInitError[] =
    "\xCE\xF8\xE8\xE1\xEA\xE0 \xE8\xED\xE8\xF6\xE8\xEB\xE8\xE7\xE0\xF6\xE8\xE8 "
    "\xE0\xF0\xF5\xE8\xE2\xE0";
constexpr char kCannotCreate[] =
    "\xCD\xE5\xE2\xEE\xE7\xEC\xEE\xE6\xED\xEE \xF1\xEE\xE7\xE4\xE0\xF2\xFC "
    "\xEA\xE0\xF2\xE0\xEB\xEE\xE3";
constexpr char kGame[] = "\xC8\xE3\xF0\xE0";
// The letter ё occurs twice here, as \xB8. It lies outside the run \xE0 to \xFF that holds а to я,
// so a conversion that knew only the run would fail on this text.
constexpr char kTooLong[] =
    "\xD1\xEB\xE8\xF8\xEA\xEE\xEC \xE4\xEB\xE8\xED\xED\xFB\xE9 \xEF\xF3\xF2\xFC \xEA "
    "\xEA\xE0\xF2\xE0\xEB\xEE\xE3\xF3 \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB "
    "\xF3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE8. "
    "\xCF\xE5\xF0\xE5\xED\xE5\xF1\xE8\xF2\xE5 \xE5\xB8 \xE2\xEC\xE5\xF1\xF2\xE5 \xF1 "
    "\xF4\xE0\xE9\xEB\xEE\xEC "
    "\xE4\xE0\xED\xED\xFB\xF5 \xE2 \xEA\xE0\xF2\xE0\xEB\xEE\xE3 \xF1 \xE1\xEE\xEB\xE5\xE5 "
    "\xEA\xEE\xF0\xEE\xF2\xEA\xE8\xEC \xEF\xF3\xF2\xB8\xEC.";

// The first field becomes the test's name, and googletest wants the names in a suite unique: the
// prefix keeps "dat BadSignature" and "e2e BadSignature" apart. Spaces in the expected bytes
// count, such as the one that ends FileNotFound and the two in the middle of BoldTitleCaption.
INSTANTIATE_TEST_SUITE_P(
    Texts, CompiledText,
    ::testing::Values(
        TextCase{"dat BadSignature", dat::kBadSignature, kSignature},
        TextCase{"dat ArchiveInitError", dat::kArchiveInitError, kInitError},
        TextCase{"dat FileNotFound", dat::kFileNotFound,
                 "\xCD\xE5 \xED\xE0\xE9\xE4\xE5\xED \xF4\xE0\xE9\xEB "},
        TextCase{"installer InstallCaption", installer::kInstallCaption, kInstall},
        TextCase{"installer CloseCaption", installer::kCloseCaption, kClose},
        TextCase{"installer DirSelCaption", installer::kDirSelCaption, kChoose},
        TextCase{"installer GoDirCaption", installer::kGoDirCaption, kGoDir},
        TextCase{"installer ProcessCaption", installer::kProcessCaption,
                 "\xCF\xF0\xEE\xF6\xE5\xF1\xF1 \xF3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE8:"},
        TextCase{"installer BoldTitleCaption", installer::kBoldTitleCaption,
                 "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0  \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB"},
        TextCase{"installer TitlePrefix", installer::kTitlePrefix,
                 "\xD3\xEA\xE0\xE6\xE8\xF2\xE5 \xEA\xE0\xF2\xE0\xEB\xEE\xE3 \xE8 "
                 "\xED\xE0\xE6\xEC\xE8\xF2\xE5 \xEA\xED\xEE\xEF\xEA\xF3 "},
        TextCase{"installer DirProgCaption", installer::kDirProgCaption,
                 "\xCA\xE0\xF2\xE0\xEB\xEE\xE3 \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB:"},
        TextCase{"installer NoDataFile", installer::kNoDataFile, kNoData},
        TextCase{"installer ExeFolderTooLong", installer::kExeFolderTooLong, kTooLong},
        TextCase{"installer CannotCreateFolder", installer::kCannotCreateFolder, kCannotCreate},
        TextCase{"installer BrowseTitle", installer::kBrowseTitle,
                 "\xC2\xFB\xE1\xE5\xF0\xE8\xF2\xE5 \xEA\xE0\xF2\xE0\xEB\xEE\xE3"},
        TextCase{"e2e GameName", e2e::kGameName, kGame},
        TextCase{"e2e DemoName", e2e::kDemoName,
                 "\xC4\xE5\xEC\xEE-\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0"},
        TextCase{"e2e ProgramFilesGame", e2e::kProgramFilesGame,
                 "C:\\Program Files\\\xC8\xE3\xF0\xE0"},
        TextCase{"e2e NoDataFile", e2e::kNoDataFile, kNoData},
        TextCase{"e2e BadSignature", e2e::kBadSignature, kSignature},
        TextCase{"e2e ArchiveInitFailed", e2e::kArchiveInitFailed,
                 "\xCE\xF8\xE8\xE1\xEA\xE0 \xE8\xED\xE8\xF6\xE8\xEB\xE8\xE7\xE0\xF6\xE8\xE8 "
                 "\xE0\xF0\xF5\xE8\xE2\xE0."},
        TextCase{"e2e CannotCreateFolder", e2e::kCannotCreateFolder, kCannotCreate},
        TextCase{"e2e BrowseTitle", e2e::kBrowseTitle,
                 "\xC2\xFB\xE1\xE5\xF0\xE8\xF2\xE5 \xEA\xE0\xF2\xE0\xEB\xEE\xE3"},
        TextCase{"hostile ExeFolderTooLong", hostile::kExeFolderTooLong, kTooLong},
        TextCase{"hostile OptionsNotFound", hostile::kOptionsNotFound,
                 "\xCD\xE5 \xED\xE0\xE9\xE4\xE5\xED \xF4\xE0\xE9\xEB \r\noptions.setup.txt"},
        TextCase{"hostile CyrillicProgramFile", hostile::kCyrillicProgramFile,
                 "\xD3\xD1\xD2\xC0\xCD\xCE\xC2\xCA\xC0.EXE"},
        TextCase{"hostile CyrillicProgramTitle", hostile::kCyrillicProgramTitle,
                 "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0"}),
    test_names::CamelOf(&TextCase::name));

// Bytes of the upper half from their characters' UTF-8 forms: the first row of the table, the
// letters outside the alphabet's run, and the run's ends.
TEST(Cp1251Literal, ConvertsTheUpperHalfFromUtf8) {
  // The sixteen characters stand in code page order, so the expected bytes just count up from
  // 0x80. Their UTF-8 forms differ in length: eight take two bytes (Ђ, Ѓ) and eight take three (€,
  // ‰), 40 in all, and sizeof adds the closing zero to make 41.
  constexpr rtl::Cp1251Literal<sizeof "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏ"> first("ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏ");
  // Reading up to the first zero also checks that the converted text ends after its sixteen bytes,
  // although the literal was longer.
  EXPECT_EQ(std::string(first.bytes),
            "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F");
  // ё, Ё and № have places of their own at \xB8, \xA8 and \xB9. Я and А are the last and first
  // capitals, \xDF and \xC0; я and а are the last and first small letters, \xFF and \xE0. In UTF-8
  // я starts with D1 and а with D0, so both lead bytes are met.
  constexpr rtl::Cp1251Literal<sizeof "ёЁ№ЯАяа"> letters("ёЁ№ЯАяа");
  EXPECT_EQ(std::string(letters.bytes), "\xB8\xA8\xB9\xDF\xC0\xFF\xE0");
}

}  // namespace
