/*
 * Runs the hash once ahead of its threaded use, and turns digests into hexadecimal text and back.
 */
#include "archive/codec/PayloadDigest.h"

namespace dat {

void PrepareHashing() {
  // More than one of its chunks, so that the wide paths look the features up too.
  static const bool prepared = [] {
    static const uint8_t kBytes[8 * 1024] = {};
    HashBytes(kBytes, sizeof kBytes);
    return true;
  }();
  (void)prepared;
}

std::string DigestToHex(const TDigest& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

bool DigestFromHex(const std::string& hex, TDigest& digest) {
  // With the length fixed first, the loop below cannot index past the text.
  if (hex.size() != 2 * kDigestSize) return false;
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < kDigestSize; ++i) {
    const int hi = nibble(hex[2 * i]);
    const int lo = nibble(hex[2 * i + 1]);
    // Upper-case digits end here too, so each digest has one accepted spelling. On false, digest
    // may already hold the bytes decoded before the bad one.
    if (hi < 0 || lo < 0) return false;
    digest[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

}  // namespace dat
