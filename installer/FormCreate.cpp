// The start-up sequence: find the data file, read the setup options, fill in the window.
#include <windows.h>

#include <cstring>
#include <memory>

#include "archive/ArchiveSession.h"
#include "archive/DatPack.h"
#include "archive/Resources.h"
#include "forms/Application.h"
#include "installer/Texts.h"
#include "installer/uMain.h"
#include "rtl/FileRoutines.h"
#include "rtl/Messages.h"
#include "util/FolderMacros.h"
#include "util/uUtils.h"

using namespace installer;

void TfrmMain::FormCreate(forms::TObject*) {
  {
    rtl::TStringList dataFiles;
    const std::string folder = uUtils::GetExeDir();
    uUtils::ListFiles(folder, kDataMask, dataFiles);
    if (dataFiles.Count() == 0) {
      // A folder the ANSI calls cannot search is said to be one, not taken for one without
      // a data file.
      const bool tooLong = folder.size() + std::strlen(kDataMask) >= MAX_PATH;
      rtl::ShowMessage(tooLong ? kExeFolderTooLong : kNoDataFile);
      forms::Application.Halt(1);
    }
    FDataFile = dataFiles[0];
  }
  FDataName = rtl::RemoveFileExt(rtl::ExtractFileName(FDataFile));
  // Closed when the start-up ends normally; an error that escapes leaves it open.
  const dat::TArchiveSession archive(FDataFile);
  FDataEntries = dat::DatPack.Count;
  std::unique_ptr<rtl::TStringList> options = dat::LoadStrings(kOptionsResource);
  const std::string name = options->Values(kNameKey);
  FDisplayName = name.empty() ? FDataName : name;
  edDir.SetText(ExpandMacros(options->Values(kDirInstallKey)));
  options.reset();
  SetCaption(FDisplayName);
}

std::string TfrmMain::ExpandMacros(const std::string& pattern) const {
  return uUtils::ExpandFolderMacros(
      pattern, {uUtils::GetWindowsDir(), uUtils::GetTempDir(), uUtils::GetExeDir(),
                uUtils::GetSystemDir(), FDisplayName});
}
