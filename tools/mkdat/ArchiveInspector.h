// Reads an archive's header and directory by itself, without the installer's process-wide
// reader, and says precisely what is wrong where: the ground for mkdat verify, list and
// extract. Works on any stream, so tests and the fuzzer hand it bytes in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/Streams.h"

namespace mkdat {

struct ArchiveEntry {
  int index = 0;
  int64_t recordOffset = 0;  // where the entry's directory record starts
  std::string name;          // code page 1251 bytes as stored
  int64_t size = 0;          // the stored 32-bit values, read as unsigned
  int64_t offset = 0;
  uint8_t flag = 0;
  bool runInsideFile = false;  // size and offset valid and the run within the data area
  bool Scrambled() const;
};

enum class Severity { Error, Warning };

struct Finding {
  Severity severity = Severity::Error;
  int entryIndex = -1;     // -1: the header or the archive as a whole
  int64_t byteOffset = 0;  // where in the file
  std::string text;        // names within are shown in the terminal's encoding
};

struct ArchiveReport {
  int64_t fileSize = 0;
  int64_t dirOffset = 0;
  bool directoryRead = false;  // header valid and every record complete
  std::vector<ArchiveEntry> entries;
  std::vector<Finding> findings;
  bool HasErrors() const;
  // An entry named options.setup.txt in lower case: what the installer reads its options from.
  bool HasOptions() const;
};

// Never throws for a malformed archive; the stream's own failures (a read error) pass through.
ArchiveReport InspectArchive(rtl::TStream& file);

// The entry's file bytes, unscrambled, handed to sink in pieces of at most the format's copy
// chunk. The entry's run must lie inside the file (runInsideFile); stream failures pass through.
void ReadEntryBytes(rtl::TStream& file, const ArchiveEntry& entry,
                    const std::function<void(const uint8_t* bytes, size_t count)>& sink);

// One line for a finding: "entry 3 (record at byte 1234): ..." or "byte 7: ...".
std::string Describe(const Finding& finding);

}  // namespace mkdat
