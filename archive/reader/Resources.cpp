// Named resources: an entry of the open archive, or failing that a file on disk beside it
// (never under a pin).
#include "archive/reader/Resources.h"

#include "archive/reader/ArchiveTexts.h"
#include "archive/reader/DatPack.h"
#include "rtl/FileRoutines.h"
#include "rtl/Messages.h"
#include "rtl/TextRoutines.h"
#include "util/uUtils.h"

namespace dat {

std::string StripBaseDir(const std::string& name, const std::string& base) {
  // An absolute name is taken to lie under base; the dropped characters are not compared.
  const bool absolute = name.size() >= 2 && name[1] == ':';
  if (name.empty() || base.empty() || !absolute || base.size() > name.size()) return name;
  return name.substr(base.size());
}

void LoadNamed(rtl::TMemoryStream& dest, const std::string& name) {
  if (name.empty()) return;
  const std::string key = rtl::AnsiLowerCase(StripBaseDir(name, DatPack.BaseDir));
  const std::string diskPath = uUtils::ExpandRelativePath(key, DatPack.BaseDir);

  const int index = FindEntry(key);
  if (index != -1) {
    ExtractEntry(dest, index);
    return;
  }
  // A pinned archive's resources are its own or none: a file beside it is not what the
  // distributor signed, so it is never read in the entry's place.
  if (!PayloadDigestRequired() && rtl::FileExists(diskPath)) {
    // No sharing: a file another program holds open fails with "Cannot open file <path>".
    rtl::TFileStream file(diskPath, rtl::FileMode::OpenRead, rtl::ShareMode::Exclusive);
    dest.LoadFromStream(file);
    return;
  }
  rtl::ShowMessage(std::string(dat::kFileNotFound) + "\r\n" + name);
}

TPack::TPack(const std::string& name) {
  rtl::TMemoryStream scratch;
  LoadNamed(scratch, name);
  LoadFromStream(scratch);
}

std::unique_ptr<rtl::TStringList> LoadStrings(const std::string& name) {
  auto list = std::make_unique<rtl::TStringList>();
  TPack pack(name);
  list->SetText(reinterpret_cast<const char*>(pack.Memory()), static_cast<size_t>(pack.Size()));
  return list;
}

}  // namespace dat
