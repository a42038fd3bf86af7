// The end of an archive whose block digests were hashed beside dat::DatWriter (BlockHashPool)
// rather than by it: the digest table goes where DatWriter puts its own, after the last
// entry's run and right before the directory, and the header names it, so the archive is byte
// for byte the one DatWriter writes when it hashes the blocks itself.
#pragma once

#include <vector>

#include "archive/codec/PayloadDigest.h"
#include "archive/writer/DatWriter.h"
#include "rtl/Streams.h"

namespace mkdat {

// out is the stream writer writes to, positioned after the last entry; digests are every
// entry's block digests in order. Finishes writer. Throws what the writer or out throws.
void FinishWithDigestTable(rtl::TStream& out, dat::DatWriter& writer,
                           const std::vector<dat::TDigest>& digests);

}  // namespace mkdat
