// The byte layout of the data archive, shared by the reader and the writer.
//
//   header    15 bytes: "BMA", 4 bytes not interpreted, signed 64-bit directory offset
//   data      each entry's stored bytes as one contiguous run, reached only by its offset
//   directory from the directory offset to the end of the file, records back to back:
//             u8 name length N, N name bytes (ANSI, backslash separators),
//             i32 size, i32 offset, u8 scrambled flag (exactly 1 = scrambled)
// All integers are little-endian; offsets are absolute.
#pragma once

#include <cstdint>

namespace dat {

inline constexpr char kSignature[3] = {'B', 'M', 'A'};
inline constexpr int kSignatureSize = 3;
inline constexpr int kReservedSize = 4;  // not interpreted by the reader
inline constexpr int kDirOffsetSize = 8;
inline constexpr int kHeaderSize = kSignatureSize + kReservedSize + kDirOffsetSize;  // 15

// Fixed part of a directory record: name length, size, offset, scrambled flag.
inline constexpr int kRecordFixedSize = 1 + 4 + 4 + 1;  // 10
inline constexpr int kMaxNameLength = 255;

// Sizes and offsets are signed 32-bit values in the file.
inline constexpr int64_t kMaxOffset = 0x7FFFFFFF;

inline constexpr uint8_t kScrambledFlag = 1;
// The one-byte key combined by exclusive-or with every stored byte of a scrambled entry.
// A constant of the format: every writer and reader must agree on it.
inline constexpr uint8_t kScrambleKey = 0xA7;

// What our writer stores in the four bytes that readers do not interpret: "DAT1".
inline constexpr char kWriterTag[kReservedSize] = {'D', 'A', 'T', '1'};

// Entries are copied in pieces of this size, by the writer and by the streaming
// extraction, so that a large entry needs no more memory than one piece.
inline constexpr int64_t kCopyChunkSize = 1024 * 1024;

}  // namespace dat
