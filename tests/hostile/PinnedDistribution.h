// A distribution's archive of four entries (options.setup.txt, first.txt, a scrambled
// middle.bin, last.txt) with its digest table, where its regions lie, and the pin its Setup.exe
// would carry: for the suites that run the pinned Setup.exe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/writer/DatWriter.h"

namespace hostile {

struct Distribution {
  std::string archive;
  std::vector<dat::DirRecord> records;
  int64_t tableOffset = 0;
  int64_t dirStart = 0;
};

// Three and a bit copy pieces: its blocks are checked by the workers, the last one alone.
std::string MiddlePayload();

// name: the options' display name; the default folder is {cur}target. Without options, the
// archive has no options entry (first.txt is entry 0).
Distribution PackDistribution(const std::string& name, const std::string& middle,
                              bool withOptions = true);

// The pin a distribution's build gives its Setup.exe for fileName: BLAKE3 of the header, then of
// the digest of each 256 KiB piece of the directory, then of the table.
std::string PinOf(const Distribution& d, const std::string& fileName = "game.dat");

std::string Flipped(std::string bytes, int64_t at);

}  // namespace hostile
