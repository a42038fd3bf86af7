#include "tests/hostile/PinnedDistribution.h"

#include "archive/codec/DatCodec.h"
#include "archive/codec/PayloadPin.h"
#include "rtl/Streams.h"
#include "tests/hostile/HostileTest.h"

namespace hostile {

std::string MiddlePayload() {
  std::string bytes(3 * 1024 * 1024 + 123, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

Distribution PackDistribution(const std::string& name, const std::string& middle,
                              bool withOptions) {
  rtl::TMemoryStream out;
  dat::DatWriter writer(out, true);
  if (withOptions) writer.AddEntry("options.setup.txt", OptionsText(name, "{cur}target"), false);
  writer.AddEntry("first.txt", "first", false);
  writer.AddEntry("middle.bin", middle, true);
  writer.AddEntry("last.txt", "last", false);
  writer.Finish();
  Distribution d{out.ToString(), writer.Records()};
  const auto* header = reinterpret_cast<const uint8_t*>(d.archive.data());
  d.tableOffset = dat::LoadU32(header + dat::kSignatureSize);
  d.dirStart = dat::DirectoryStart(dat::StoredDirOffset(header));
  return d;
}

std::string PinOf(const Distribution& d, const std::string& fileName) {
  const std::string& a = d.archive;
  std::string hashed = a.substr(0, dat::kHeaderSize);
  const auto addPieces = [&hashed](const std::string& region) {
    for (size_t at = 0; at < region.size(); at += 256 * 1024) {
      const std::string piece = region.substr(at, 256 * 1024);
      const dat::TDigest digest = dat::HashBytes(piece.data(), piece.size());
      hashed.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    }
  };
  addPieces(a.substr(static_cast<size_t>(d.dirStart)));
  addPieces(a.substr(static_cast<size_t>(d.tableOffset),
                     static_cast<size_t>(d.dirStart - d.tableOffset)));
  return dat::EncodePin({fileName, dat::HashBytes(hashed.data(), hashed.size())});
}

std::string Flipped(std::string bytes, int64_t at) {
  bytes[static_cast<size_t>(at)] ^= 0x20;
  return bytes;
}

}  // namespace hostile
