// The archive's payload digests as mkdat sees them: verify checks every entry against the
// digest table; pin makes the pin a distribution's Setup.exe carries (archive/codec/PayloadPin.h).
#pragma once

#include <optional>
#include <vector>

#include "archive/codec/PayloadDigest.h"
#include "rtl/Streams.h"
#include "tools/mkdat/ArchiveInspector.h"

namespace mkdat {

// The findings of the digest check of an archive whose directory was read: an error for each
// entry whose bytes differ from its digests; none when the archive has no digest table.
std::vector<Finding> CheckPayloadDigests(rtl::TStream& file, const ArchiveReport& report);

// The pin's digest (archive/codec/PayloadPin.h): the header, then the pieces of the directory
// and of the digest table, the same bytes a pinned Setup.exe hashes. Nothing when the archive has
// no readable directory or table.
std::optional<dat::TDigest> PinDigest(rtl::TStream& file, const ArchiveReport& report);

}  // namespace mkdat
