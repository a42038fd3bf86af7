#include "tools/mkdat/DigestTableWriter.h"

#include <string>

#include "archive/codec/DatCodec.h"
#include "archive/codec/DigestTable.h"

namespace mkdat {

void FinishWithDigestTable(rtl::TStream& out, dat::DatWriter& writer,
                           const std::vector<dat::TDigest>& digests) {
  // An archive without entries is the empty file, with no table.
  if (writer.Records().empty()) {
    writer.Finish();
    return;
  }
  const int64_t tableOffset = out.Position();
  const std::string table = dat::EncodeDigestTable(digests);
  out.WriteBuffer(table.data(), static_cast<int64_t>(table.size()));
  const int64_t dirOffset = out.Position();
  // Checks the directory's offset against the format's limit and writes the header without
  // the table; the table's offset then takes the writer tag's place.
  writer.Finish();
  const int64_t end = out.Position();
  const std::string header = dat::EncodeHeader(dirOffset, static_cast<uint32_t>(tableOffset));
  out.SetPosition(0);
  out.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  out.SetPosition(end);
}

}  // namespace mkdat
