// mkdat pack: a folder into one data archive, options.setup.txt first, then every file in
// the order of its stored name. The whole tree is checked before anything is written; the
// archive is written under a temporary name beside OUT and renamed at the end, so a failed
// run leaves no archive behind.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rtl/Errors.h"

namespace mkdat {

struct PackRequest {
  std::string sourceDir;                  // native path
  std::string outputPath;                 // native path
  std::optional<std::string> name;        // native text of --name
  std::optional<std::string> dirInstall;  // native text of --dir-install
  bool scramble = false;
  bool followOutsideLinks = false;    // also links that lead outside sourceDir
  std::vector<std::string> excludes;  // --exclude patterns, native text
  bool strict = false;                // every warning is an error: nothing is written
};

struct PackProgress {
  int64_t bytesDone = 0;
  int64_t bytesTotal = 0;
  size_t filesDone = 0;
  size_t filesTotal = 0;
};
using ProgressFn = std::function<void(const PackProgress&)>;

struct PackResult {
  size_t entries = 0;
  int64_t archiveSize = 0;
};

// Every reason the pack failed, one line each; nothing was left at the output path.
class PackError : public rtl::Exception {
 public:
  explicit PackError(std::vector<std::string> problems);
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  std::vector<std::string> problems_;
};

// Throws PackError. Warnings (empty folders, no options resource) are appended to warnings
// whether or not the pack succeeds; with request.strict they are errors instead, each
// marked as a warning made an error.
PackResult PackDirectory(const PackRequest& request, std::vector<std::string>& warnings,
                         const ProgressFn& progress = {});

}  // namespace mkdat
