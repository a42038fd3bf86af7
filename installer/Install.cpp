// The installation run: every entry of the archive written under the chosen folder.
#include <windows.h>

#include "archive/DatPack.h"
#include "forms/Application.h"
#include "forms/MessageDialog.h"
#include "installer/InstallTarget.h"
#include "installer/Texts.h"
#include "installer/uMain.h"
#include "rtl/Errors.h"
#include "rtl/FileRoutines.h"
#include "util/SafeEntryName.h"
#include "util/uUtils.h"

using namespace installer;

namespace {

// Pending messages are processed between the chunks of a large file, but not more often
// than this, so that the copy is not slowed down by the window.
constexpr DWORD kMessageInterval = 50;  // milliseconds

}  // namespace

void TfrmMain::butInstallClick(forms::TObject*) {
  const std::string folder = edDir.Text();
  if (!rtl::DirectoryExists(folder) && !rtl::ForceDirectories(folder)) {
    forms::ShowWarning(kCannotCreateFolder);
    return;
  }
  Install(FDataFile, edDir.Text());
}

void TfrmMain::Install(const std::string& dataFile, const std::string& folder) {
  const std::string root = IncludeBackslash(folder);
  butInstall.SetEnabled(false);
  butClose.SetEnabled(false);
  butDirSel.SetEnabled(false);
  edDir.SetEnabled(false);

  // A data file that has gone since start-up must not end as an installation that wrote
  // nothing and reported success.
  if (!OpenArchive(dataFile))
    throw rtl::EFOpenError(rtl::FormatText(rtl::kCannotOpenFile, dataFile));
  const int count = DatPack.Count;
  Progress.SetRange(0, count);
  for (int i = 0; i < count; ++i) {
    const TData& entry = EntryAt(i);
    const std::string target = root + entry.Name;
    // Names that could leave the folder or name a device are skipped; the bar still moves.
    if (IsSafeEntryName(entry.Name) && LiesInsideFolder(target, root)) {
      rtl::ForceDirectories(rtl::ExtractFilePath(target));
      WriteEntry(i, target);
    }
    Progress.SetPosition(i + 1);
    forms::Application.ProcessMessages();
  }
  CloseArchive();
  Progress.SetPosition(0);
  if (chGoDir.Checked()) ShellOpen(folder, "", "open");
  Close();
}

void TfrmMain::WriteEntry(int index, const std::string& target) {
  rtl::TFileStream file(target, rtl::FileMode::Create, rtl::ShareMode::Exclusive);
  DWORD lastProcessed = GetTickCount();
  CopyEntryTo(file, index, [&lastProcessed] {
    if (GetTickCount() - lastProcessed >= kMessageInterval) {
      forms::Application.ProcessMessages();
      lastProcessed = GetTickCount();
    }
  });
}
