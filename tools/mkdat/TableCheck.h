// The digest table of an archive checked against the directory it describes and against the
// entries' bytes (mkdat verify), kept with what a pin's check needs: the table as stored and
// the table the entries' bytes would give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/Streams.h"
#include "tools/mkdat/ArchiveInspector.h"

namespace mkdat {

// What is wrong with the table as a whole, if anything.
enum class TableFault {
  None,      // read where the directory says, of the size it needs (or no table at all)
  Offset,    // the header's table offset (bytes 3..6) does not lead to the table that is there
  Magic,     // the table is where the directory says, but does not begin with "B3T1"
  Size,      // the table the header names does not hold the blocks the directory describes
  TooLarge,  // the directory describes more digests than the data area can hold
};

struct TableCheck {
  bool present = false;   // the header names a table (bytes 3..6 are not the writer tag)
  bool readable = false;  // and it was read whole
  TableFault fault = TableFault::None;
  std::vector<uint8_t> stored;    // as stored, magic included, when readable
  std::vector<uint8_t> computed;  // the magic and every entry's block digests of its bytes
  bool computedWhole = false;     // every entry's bytes were read into computed
  std::vector<int> differing;     // entries whose stored digests are not those of their bytes
  std::vector<Finding> findings;
};

// Never throws for a malformed archive; the stream's own failures pass through. An archive
// whose directory was not read whole is not checked.
TableCheck CheckDigestTable(rtl::TStream& file, const ArchiveReport& report);

}  // namespace mkdat
