// Named resources: a file asked for by a relative name, taken from the open archive when it
// holds an entry of that name, otherwise from the disk relative to DatPack.BaseDir. Once the
// reader requires a pin (RequirePayloadDigest), only from the archive: a resource it lacks is
// one that is not found.
#pragma once

#include <memory>
#include <string>

#include "rtl/Streams.h"
#include "rtl/StringList.h"

namespace dat {

// A memory stream holding the resource's bytes, positioned at 0; empty when not found.
class TPack : public rtl::TMemoryStream {
 public:
  explicit TPack(const std::string& name);
};

void LoadNamed(rtl::TMemoryStream& dest, const std::string& name);
// The resource's text split into lines; the caller owns the list.
std::unique_ptr<rtl::TStringList> LoadStrings(const std::string& name);
std::string StripBaseDir(const std::string& name, const std::string& base);

}  // namespace dat
