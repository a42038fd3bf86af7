/*
 * Builds the pin's digest in two levels, pieces first and then their digests after the header, and
 * converts the pin to and from text.
 */
#include "archive/codec/PayloadPin.h"

#include <algorithm>

#include "archive/codec/DatFormat.h"

namespace dat {

TDigest CombinePinDigest(const uint8_t* header, const std::vector<TDigest>& pieces) {
  TDigestHasher hasher;
  hasher.Update(header, kHeaderSize);
  for (const TDigest& piece : pieces) hasher.Update(piece.data(), piece.size());
  return hasher.Final();
}

void AppendPinPieces(const uint8_t* bytes, size_t size, std::vector<TDigest>& pieces) {
  // A region of 600000 bytes gives pieces of 262144, 262144 and 75712 bytes; an empty one appends
  // nothing.
  for (size_t at = 0; at < size; at += static_cast<size_t>(kPinPieceSize))
    pieces.push_back(
        HashBytes(bytes + at, std::min(size - at, static_cast<size_t>(kPinPieceSize))));
}

std::string EncodePin(const TPin& pin) { return DigestToHex(pin.digest) + "\n" + pin.fileName; }

std::optional<TPin> ParsePin(const std::string& bytes) {
  const size_t hexSize = 2 * kDigestSize;
  // The length test also refuses an empty file name.
  if (bytes.size() <= hexSize + 1 || bytes[hexSize] != '\n') return std::nullopt;
  TPin pin;
  if (!DigestFromHex(bytes.substr(0, hexSize), pin.digest)) return std::nullopt;
  pin.fileName = bytes.substr(hexSize + 1);
  // The explicit length 5 keeps the zero byte in the set, which would otherwise end the literal.
  if (pin.fileName.find_first_of(std::string("\\/:\n\0", 5)) != std::string::npos)
    return std::nullopt;
  return pin;
}

}  // namespace dat
