// mkdat verify: the archive's findings, at most a screenful of them, and a one-line summary;
// with a folder, also every difference between the archive and that folder; with a Setup.exe,
// every difference from the pin it carries.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "tools/mkdat/SourceTree.h"

namespace mkdat {

// Findings shown before the rest are only counted.
inline constexpr size_t kFindingsShown = 20;

struct VerifyRequest {
  std::string archive;
  std::optional<std::string> against;  // --against DIR
  std::optional<std::string> setup;    // --setup SETUP.EXE: the pin it carries
  ScanOptions scan;                    // how DIR is read (--exclude)
};

// Findings on err, the summary on out when the archive is sound (and matches the folder),
// else on err. Returns the exit code: 1 when broken or different.
int RunVerify(const VerifyRequest& request, std::ostream& out, std::ostream& err);

}  // namespace mkdat
