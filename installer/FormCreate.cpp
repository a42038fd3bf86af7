// The start-up sequence: find the data file, read the setup options, fill in the window.
#include <windows.h>

#include <cstring>
#include <memory>
#include <optional>

#include "archive/codec/PayloadPin.h"
#include "archive/reader/ArchiveSession.h"
#include "archive/reader/DatPack.h"
#include "archive/reader/PayloadMismatch.h"
#include "archive/reader/Resources.h"
#include "forms/Application.h"
#include "installer/PinResource.h"
#include "installer/Texts.h"
#include "installer/uMain.h"
#include "rtl/Errors.h"
#include "rtl/FileRoutines.h"
#include "rtl/Messages.h"
#include "util/FolderMacros.h"
#include "util/uUtils.h"

using namespace installer;

namespace {

// A distribution's start-up that cannot go on with its archive: the message, then the exit code
// of a missing data file, before the window shows anything of the archive.
[[noreturn]] void RejectPinnedData(const char* text, const std::string& fileName) {
  rtl::ShowMessage(rtl::FormatText(text, fileName));
  forms::Application.Halt(1);
}

}  // namespace

void TfrmMain::FormCreate(forms::TObject*) {
  // A distribution's Setup.exe opens the archive it was built for, by its name, and checks it
  // whole before anything of it is used; the generic one takes the first "*.dat" beside it.
  const std::optional<std::string> pinned = LoadPinResource();
  if (pinned) {
    const std::optional<dat::TPin> pin = dat::ParsePin(*pinned);
    if (!pin) RejectPinnedData(kPinnedDataChanged, "");
    FDataFile = uUtils::GetExeDir() + pin->fileName;
    if (!rtl::FileExists(FDataFile)) RejectPinnedData(kPinnedDataMissing, pin->fileName);
    dat::RequirePayloadDigest(pin->digest);
  } else {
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
  try {
    // Closed when the start-up ends normally; an error that escapes leaves it open.
    const dat::TArchiveSession archive(FDataFile);
    FDataEntries = dat::DatPack.Count;
    std::unique_ptr<rtl::TStringList> options = dat::LoadStrings(kOptionsResource);
    const std::string name = options->Values(kNameKey);
    FDisplayName = name.empty() ? FDataName : name;
    edDir.SetText(ExpandMacros(options->Values(kDirInstallKey)));
    options.reset();
    SetCaption(FDisplayName);
  } catch (const dat::EPayloadMismatch&) {
    // Only a pinned archive is checked: its header, directory, table or options differ.
    RejectPinnedData(kPinnedDataChanged, rtl::ExtractFileName(FDataFile));
  }
}

std::string TfrmMain::ExpandMacros(const std::string& pattern) const {
  return uUtils::ExpandFolderMacros(
      pattern, {uUtils::GetWindowsDir(), uUtils::GetTempDir(), uUtils::GetExeDir(),
                uUtils::GetSystemDir(), FDisplayName});
}
