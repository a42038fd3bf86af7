// Planted libraries: decoys named version.dll, uxtheme.dll and dwmapi.dll beside Setup.exe
// must not run: no marker, and none loaded after the program started. Wine prefers its own builtin
// libraries for these names, which would make the test pass whatever Setup.exe does, so the run
// asks Wine to prefer native ones (WINEDLLOVERRIDES=...=n,b): then only the program's library
// search keeps them out.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <psapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/writer/DatWriter.h"
#include "tests/harness/uidriver/Actions.h"
#include "tests/hostile/HostileTest.h"

#ifndef HOSTILE_DECOY_DIR
#error "HOSTILE_DECOY_DIR: the folder of the decoy libraries, set by the build"
#endif

namespace hostile {
namespace {

using namespace uidriver;

const std::vector<std::string> kDecoys = {"version.dll", "uxtheme.dll", "dwmapi.dll"};
// Wine's own user32 imports version.dll and loads uxtheme.dll while the process starts,
// before Setup.exe's first instruction can restrict the search; Windows resolves the
// dependencies of its system libraries from the system folder (known DLLs), Wine with native
// libraries preferred does not. These two are therefore outside what this test can judge.
const std::vector<std::string> kLoadedBeforeTheEntryPointByWine = {"VERSION.DLL", "UXTHEME.DLL"};

// Sets an environment variable for the programs this test starts, and restores it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    char old[4096];
    const DWORD n = GetEnvironmentVariableA(name, old, sizeof old);
    had_ = n > 0 && n < sizeof old;
    if (had_) old_.assign(old, n);
    SetEnvironmentVariableA(name, value.c_str());
  }
  ~ScopedEnvironment() { SetEnvironmentVariableA(name_, had_ ? old_.c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

std::vector<std::string> ModulePaths(HANDLE process) {
  std::vector<HMODULE> modules(1024);
  DWORD needed = 0;
  if (!EnumProcessModules(process, modules.data(),
                          static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed))
    return {};
  modules.resize(std::min<size_t>(modules.size(), needed / sizeof(HMODULE)));
  std::vector<std::string> paths;
  for (HMODULE m : modules) {
    char path[MAX_PATH + 1] = {};
    if (GetModuleFileNameExA(process, m, path, MAX_PATH)) paths.push_back(UpperCase(path));
  }
  return paths;
}

class DllPlantingTest : public HostileTest {
 protected:
  void PlantDecoys() const {
    for (const std::string& name : kDecoys)
      ASSERT_TRUE(CopyFileA(e2e::WinePath(std::string(HOSTILE_DECOY_DIR) + "/" + name).c_str(),
                            box_.Path(name).c_str(), FALSE))
          << name;
  }
};

// The decoys work: loaded on purpose, each leaves its marker. Without this, a missing
// marker below would prove nothing. They are loaded under other names: by its system name,
// Wine hands out the builtin library that this test program already holds.
TEST_F(DllPlantingTest, DecoyLeavesItsMarkerWhenLoaded) {
  for (const std::string& name : kDecoys) {
    const std::string probe = box_.Path("probe-" + name);
    ASSERT_TRUE(CopyFileA(e2e::WinePath(std::string(HOSTILE_DECOY_DIR) + "/" + name).c_str(),
                          probe.c_str(), FALSE));
    HMODULE decoy = LoadLibraryA(probe.c_str());
    ASSERT_NE(decoy, nullptr) << name;
    FreeLibrary(decoy);
    EXPECT_TRUE(e2e::FileExists(probe + ".loaded")) << name;
  }
}

TEST_F(DllPlantingTest, DecoysBesideSetupAreNotLoadedThroughAWholeRun) {
  ASSERT_NO_FATAL_FAILURE(PlantDecoys());
  WriteArchive(
      dat::BuildArchive({{"options.setup.txt", OptionsText("Planted", "{cur}target"), false},
                         {"a.txt", "a", false}}));
  const ScopedEnvironment overrides("WINEDLLOVERRIDES",
                                    "mscoree,mshtml=;version,uxtheme,dwmapi=n,b");
  auto run = StartAndPrepare("");
  ASSERT_TRUE(run);
  const std::vector<std::string> modules = ModulePaths(run->process.Native());
  EXPECT_FALSE(modules.empty()) << "the modules of Setup.exe cannot be listed";
  Click(run->window.butInstall);
  EXPECT_EQ(run->process.WaitExit(), std::optional<DWORD>(0));

  EXPECT_EQ(e2e::ReadBytes(InstallFolder() + "\\a.txt"), "a");
  const std::string sandbox = UpperCase(box_.Dir());
  std::string plantedLoaded;
  for (const std::string& path : modules) {
    if (path.compare(0, sandbox.size(), sandbox) != 0 || path == sandbox + "SETUP.EXE") continue;
    const std::string name = path.substr(sandbox.size());
    plantedLoaded += name + " ";
    EXPECT_NE(std::find(kLoadedBeforeTheEntryPointByWine.begin(),
                        kLoadedBeforeTheEntryPointByWine.end(), name),
              kLoadedBeforeTheEntryPointByWine.end())
        << path;
  }
  RecordProperty("PlantedModulesLoadedByWineAtStart", plantedLoaded);
  for (const std::string& name : kDecoys) {
    EXPECT_FALSE(e2e::FileExists(box_.Path(name + ".loaded"))) << name;
  }
  ExpectNothingChangedOutside({InstallFolder() + "\\"});
}

}  // namespace
}  // namespace hostile
