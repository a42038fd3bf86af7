// The pin a distribution's Setup.exe carries (archive/codec/PayloadPin.h), as mkdat pin makes it.
// The table's own check, behind mkdat verify, is TableCheck.h.
#pragma once

#include <optional>
#include <vector>

#include "archive/codec/PayloadDigest.h"
#include "rtl/Streams.h"
#include "tools/mkdat/ArchiveInspector.h"

namespace mkdat {

// The pin's digest (archive/codec/PayloadPin.h): the header, then the pieces of the directory
// and of the digest table, the same bytes a pinned Setup.exe hashes. Nothing when the archive has
// no readable directory or table.
std::optional<dat::TDigest> PinDigest(rtl::TStream& file, const ArchiveReport& report);

}  // namespace mkdat
