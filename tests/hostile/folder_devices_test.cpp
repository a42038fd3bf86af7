// A folder field whose part names a device (CON, aux.txt, LPT1, ...), typed or from the
// options: the folder warning, as for a folder that cannot be created, and nothing made, not
// even the parents before that part.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "archive/writer/DatWriter.h"
#include "tests/harness/uidriver/Actions.h"
#include "tests/harness/uidriver/WindowQuery.h"
#include "tests/hostile/HostSide.h"
#include "tests/hostile/HostileTest.h"

namespace hostile {
namespace {

using namespace uidriver;

struct DeviceFolder {
  const char* label;
  const char* below;  // below the test folder's "target"
  bool fromOptions;   // else typed into the folder field
};

void PrintTo(const DeviceFolder& c, std::ostream* os) { *os << c.label; }

class FolderDeviceTest : public HostileTest, public ::testing::WithParamInterface<DeviceFolder> {
 protected:
  // Should a run make the folders after all, they are removed on the host: the system's calls
  // take a part such as "con" for the device and cannot remove it.
  ~FolderDeviceTest() override {
    const std::string host = HostPath(InstallFolder());
    if (e2e::FolderExists(InstallFolder()) && !host.empty())
      RunHostCommand("/bin/rm -rf " + host, [this] { return !e2e::FolderExists(InstallFolder()); });
  }
};

TEST_P(FolderDeviceTest, WarnsAndMakesNothing) {
  const DeviceFolder& c = GetParam();
  const std::string below = std::string("target\\") + c.below;
  WriteArchive(dat::BuildArchive(
      {{"options.setup.txt", OptionsText("Dev", c.fromOptions ? "{cur}" + below : "{cur}x"), false},
       {"a.txt", "a", false}}));
  auto run = StartAndPrepare(c.fromOptions ? "" : box_.Path(below));
  ASSERT_TRUE(run);
  EXPECT_EQ(TextOf(run->window.edDir), box_.Path(below));
  Click(run->window.butInstall);
  ASSERT_NO_FATAL_FAILURE(
      AnswerDialogs(run->process, {{kWarningCaption, kCannotCreateFolder, true}}));
  // Back to idle: the user may correct the text.
  for (HWND control :
       {run->window.butInstall, run->window.butClose, run->window.butDirSel, run->window.edDir})
    EXPECT_TRUE(ReadControl(control).enabled) << ReadControl(control).text;
  Click(run->window.butClose);
  EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));
  EXPECT_FALSE(e2e::FolderExists(InstallFolder()));
  ExpectNothingChangedOutside({});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FolderDeviceTest,
    ::testing::Values(DeviceFolder{"Con", "con", false},
                      DeviceFolder{"AuxWithExtensionBeforeAFolder", "Aux.txt\\app", false},
                      DeviceFolder{"Lpt1FromTheOptions", "app\\LPT1", true},
                      DeviceFolder{"Com9WithSpaceAndExtension", "com9 .log", false},
                      DeviceFolder{"NulFromTheOptions", "nul\\app", true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hostile
