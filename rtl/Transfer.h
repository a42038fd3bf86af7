// The loop both file streams share: a transfer of count bytes done in pieces no larger than
// the system call takes, until it is complete or a piece moves nothing.
#pragma once

#include <algorithm>
#include <cstdint>

namespace rtl {

inline constexpr int64_t kMaxSystemTransfer = 1 << 30;

// piece(offset, length) moves up to length bytes at offset and returns how many it moved
// (0 or less: stop).
template <typename Piece>
int64_t TransferInPieces(int64_t count, Piece piece) {
  int64_t done = 0;
  while (done < count) {
    const int64_t moved = piece(done, std::min(count - done, kMaxSystemTransfer));
    if (moved <= 0) break;
    done += moved;
  }
  return done;
}

}  // namespace rtl
