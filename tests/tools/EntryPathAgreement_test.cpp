// The installer and mkdat extract give the same answer for every name: each entry alone is
// installed by the installer's own steps (the safety check, then InstallFolder::Create) into
// one folder and extracted by mkdat into a sibling folder of the same length, and both
// folders must end up holding the same files, or both nothing. The names are those of the
// unsafe-names tables of the installer and the packer, and the shapes the one splitting
// decides: slashes and backslashes, doubled and trailing separators, the length limits.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "archive/writer/DatWriter.h"
#include "installer/InstallFolder.h"
#include "rtl/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/unit/support/TestSupport.h"
#include "tools/mkdat/Extractor.h"
#include "util/SafeEntryName.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// Every file and folder beneath root, by relative path, folders with a trailing backslash.
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string relative = fs::relative(e.path(), root).string();
    if (e.is_directory()) relative += "\\";
    found.insert(relative);
  }
  return found;
}

class EntryPathAgreementTest : public ::testing::TestWithParam<std::string> {};

TEST_P(EntryPathAgreementTest, InstallerAndExtractWriteTheSameFiles) {
  const std::string& name = GetParam();
  TempDir dir;
  const std::string installed = dir.File("inst");
  const std::string extracted = dir.File("extr");
  for (const std::string& root : {installed, extracted})
    fs::create_directories(root + "\\pre");  // a folder that a slash may enter

  // The installer's steps for one entry (installer/Install.cpp): a name that fails the safety
  // check is skipped, an empty one is tried and refused.
  bool installerWrote = false;
  if (name.empty() || uUtils::IsSafeEntryName(name)) {
    installer::InstallFolder folder(installed);
    ASSERT_TRUE(folder.OpenOrMake());
    try {
      folder.Create(name)->WriteBuffer("x", 1);
      installerWrote = true;
    } catch (const rtl::EFCreateError&) {
    }
  }
  const std::string archive = dir.File("a.dat");
  std::ofstream(archive, std::ios::binary) << dat::BuildArchive({{name, "x", false}});
  std::vector<std::string> warnings, errors;
  const mkdat::ExtractResult result = mkdat::ExtractArchive(archive, extracted, warnings, errors);

  EXPECT_EQ(result.written == 1, installerWrote)
      << ::testing::PrintToString(warnings) << ::testing::PrintToString(errors);
  EXPECT_EQ(Tree(extracted), Tree(installed));
}

std::vector<std::string> Names() {
  std::vector<std::string> names = {
      // The installer's hostile names (tests/hostile/hostile_names_test.cpp) and the unsafe
      // and safe names of the check (tests/unit/SafeEntryName_test.cpp).
      "..\\x", "a\\..\\..\\x", ".. \\x", "...\\x", "a\\.\\..\\..\\x", "C:\\x", "C:x", "\\x", "/x",
      "a/../../x", "\\\\server\\share\\x", "\\\\?\\C:\\x", "\\\\.\\C:\\x", "x:stream", "CON",
      "com1.txt", "NUL\\x", "aux.", "\\", "..", "x.", "", "../x", "a/../b", "a\\..", ".\\x",
      "a \\x", "dir.\\x", "sub\\x:stream:$DATA", "con", "LPT9", "sub\\Prn.log", "aux .txt",
      "conin$", "CONOUT$.x", "/",
      "a\x01"
      "b",
      "bin\\ga\tme.exe", "a\nb", "bin\\game.exe", "sub/file.txt", "a b\\c.txt", "options.setup.txt",
      "\xC8\xE3\xF0\xE0\\\xF4\xE0\xE9\xEB.txt", ".hidden", "a..b\\c", "COM0", "COM10",
      "console.txt", "lpt", "nul1\\x", std::string(255, 'a'),
      // The packer's (tests/tools/EntryNames_test.cpp, Extractor_test.cpp).
      "docs\\nul.txt", "x ", "lpt1 .txt", "docs\\aux.c", "sub\\..\\..\\evil2.txt",
      "sub\\deep\\file.txt", "sub/other.txt",
      // The shapes of the one splitting.
      "pre/x.txt", "new/x.txt", "pre/new\\x.txt", "new\\pre/x.txt", "a\\\\b.txt", "a/\\b.txt",
      "a\\", "a/", "pre\\", "pre"};
  // The limits, against the test folder's own length: a file name that just fits, one that
  // does not, a folder that may just be made and one that may not.
  const size_t root = TempDir().File("inst\\").size();
  names.push_back(std::string(259 - root, 'f'));
  names.push_back(std::string(260 - root, 'f'));
  names.push_back(std::string(247 - root, 'd') + "\\f");
  names.push_back(std::string(248 - root, 'd') + "\\f");
  return names;
}

INSTANTIATE_TEST_SUITE_P(Names, EntryPathAgreementTest, ::testing::ValuesIn(Names()),
                         [](const auto& info) {
                           return test_names::Plain(info.param.substr(0, 32)) + "_" +
                                  std::to_string(info.param.size());
                         });

}  // namespace
