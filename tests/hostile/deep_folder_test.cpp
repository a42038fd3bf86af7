// A folder text thousands of levels deep, from the options or typed into the folder field:
// Setup.exe must answer with the warning "Невозможно создать каталог" and go on, never end
// with a stack overflow; nothing is written but the folders the system could make on the way.
#include <gtest/gtest.h>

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

constexpr int kLevels = 20000;

std::string Levels() {
  std::string levels;
  for (int i = 0; i < kLevels; ++i) levels += "a\\";
  return levels;
}

struct DeepFolder {
  const char* label;
  bool fromOptions;  // else typed into the folder field
};

void PrintTo(const DeepFolder& c, std::ostream* os) { *os << c.label; }

class DeepFolderTest : public HostileTest, public ::testing::WithParamInterface<DeepFolder> {};

TEST_P(DeepFolderTest, WarnsThatTheFolderCannotBeCreated) {
  const DeepFolder& c = GetParam();
  const std::string deep = box_.Path("deep\\");
  WriteArchive(dat::BuildArchive(
      {{"options.setup.txt",
        OptionsText("Deep", c.fromOptions ? "{cur}deep\\" + Levels() : "{cur}target"), false},
       {"a.txt", "a", false}}));
  auto run = StartAndPrepare(c.fromOptions ? "" : deep + Levels());
  ASSERT_TRUE(run);
  // The field holds many thousand levels, however many of them the edit control kept.
  const std::string field = TextOf(run->window.edDir);
  EXPECT_GT(field.size(), 20000u);
  EXPECT_EQ(field.substr(0, deep.size()), deep);

  Click(run->window.butInstall);
  ASSERT_NO_FATAL_FAILURE(
      AnswerDialogs(run->process, {{kWarningCaption, kCannotCreateFolder, true}}));
  // Back to idle: the user may correct the text.
  for (HWND control :
       {run->window.butInstall, run->window.butClose, run->window.butDirSel, run->window.edDir})
    EXPECT_TRUE(ReadControl(control).enabled) << ReadControl(control).text;
  Click(run->window.butClose);
  EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));

  // Only folders of the deep path, no file.
  for (const std::string& path : ListTree(deep)) EXPECT_EQ(path.back(), '\\') << path;
  EXPECT_FALSE(e2e::FileExists(box_.Path("target\\a.txt")));
  ExpectNothingChangedOutside({deep});
}

INSTANTIATE_TEST_SUITE_P(Paths, DeepFolderTest,
                         ::testing::Values(DeepFolder{"FromTheOptions", true},
                                           DeepFolder{"TypedIntoTheField", false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hostile
