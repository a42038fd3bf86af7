// The payload digests that bind an archive to the Setup.exe built for it: BLAKE3 (the
// reference C implementation, cmake/Blake3.cmake), never a hash of our own.
//
// An entry's file bytes (descrambled: scrambling maps each byte to one stored byte, so they fix
// the stored bytes as well) are hashed in blocks of kDigestBlockSize, each block on its own, so
// that the blocks of one copied piece can be hashed at the same time on several processors
// while the copy goes on. The archive's digest table holds these block digests (DigestTable.h);
// the pin holds one digest of the header, the table and the directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include "blake3.h"
}

namespace dat {

inline constexpr size_t kDigestSize = 32;
using TDigest = std::array<uint8_t, kDigestSize>;

// The block an entry's bytes are hashed in; the copy's pieces (kCopyChunkSize) are a whole
// number of blocks, so a piece never splits one.
inline constexpr int64_t kDigestBlockSize = 128 * 1024;

// How many block digests an entry of size stored bytes has (none for an empty entry).
inline int64_t DigestBlocks(int64_t size) {
  return (size + kDigestBlockSize - 1) / kDigestBlockSize;
}

// BLAKE3 of a run of bytes fed in pieces.
class TDigestHasher {
 public:
  TDigestHasher() { blake3_hasher_init(&state_); }
  void Update(const void* bytes, size_t count) { blake3_hasher_update(&state_, bytes, count); }
  TDigest Final() const {
    TDigest out;
    blake3_hasher_finalize(&state_, out.data(), out.size());
    return out;
  }

 private:
  blake3_hasher state_;
};

inline TDigest HashBytes(const void* bytes, size_t count) {
  TDigestHasher hasher;
  hasher.Update(bytes, count);
  return hasher.Final();
}

// BLAKE3 finds out the processor's features on its first use of them, without a lock: a pool
// of hashing threads calls this before it starts them, so that it happens once, on one thread.
void PrepareHashing();

// Lower-case hexadecimal, as b3sum prints it, and back (false for anything else).
std::string DigestToHex(const TDigest& digest);
bool DigestFromHex(const std::string& hex, TDigest& digest);

}  // namespace dat
