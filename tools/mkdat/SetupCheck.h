// mkdat verify --setup: an archive checked against the pin that its Setup.exe carries, without
// running Setup.exe. The pin (archive/codec/PayloadPin.h) fixes the archive's file name and one
// digest of its header, directory and digest table; the table fixes every entry's bytes. What
// differs is named by its region: the file name, the header, the directory, the digest table,
// the options or an entry by its name.
#pragma once

#include <string>
#include <vector>

#include "rtl/Streams.h"
#include "tools/mkdat/ArchiveInspector.h"
#include "tools/mkdat/TableCheck.h"

namespace mkdat {

// A Setup.exe larger than this is refused before it is read.
inline constexpr int64_t kSetupSizeLimit = int64_t{256} << 20;

// The findings (errors) of archive against the pin in the program file setup; none when the
// archive is the pinned one. report and table are the archive's own checks.
std::vector<Finding> CheckAgainstSetup(const std::string& setup, const std::string& archive,
                                       rtl::TStream& file, const ArchiveReport& report,
                                       const TableCheck& table);

}  // namespace mkdat
