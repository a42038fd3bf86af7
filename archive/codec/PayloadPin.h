// The pin a distribution's Setup.exe carries in a resource, covered by its Authenticode
// signature: the name of its archive and one digest fixing every byte the installer reads of
// it. The digest is BLAKE3 of the header's 15 bytes, then the BLAKE3 digest of each piece of the
// directory, then that of each piece of the digest table (DigestTable.h): the pieces are the
// region's runs of kPinPieceSize bytes from its start, the last one shorter. So the pieces can be
// hashed at the same time on several processors, and a piece of the table read again later can
// be checked alone against its digest. The table's block digests fix every entry's bytes in turn.
//
// Its form is text: the digest in lower-case hexadecimal, a line break, then the archive's file
// name in code page 1251 to the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/codec/PayloadDigest.h"

namespace dat {

struct TPin {
  std::string fileName;  // code page 1251, no folder
  TDigest digest{};
};

inline constexpr int64_t kPinPieceSize = 256 * 1024;

// How many pieces a region of size bytes is hashed in (none for an empty one).
inline int64_t PinPieces(int64_t size) { return (size + kPinPieceSize - 1) / kPinPieceSize; }

// Appends the digest of each piece of the region of size bytes at bytes to pieces.
void AppendPinPieces(const uint8_t* bytes, size_t size, std::vector<TDigest>& pieces);

// The pin's digest of an archive from its header's kHeaderSize bytes and the digests of its
// pieces: the directory's, then the table's, in order.
TDigest CombinePinDigest(const uint8_t* header, const std::vector<TDigest>& pieces);

std::string EncodePin(const TPin& pin);
// Nothing when bytes are not a pin's form.
std::optional<TPin> ParsePin(const std::string& bytes);

}  // namespace dat
