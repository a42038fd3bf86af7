// The pin a distribution's Setup.exe carries in a resource, covered by its Authenticode
// signature: the name of its archive and one digest fixing every byte the installer reads of
// it. The digest is BLAKE3 of the header's 15 bytes, then the directory, then the digest table
// (DigestTable.h); the table's block digests fix every entry's bytes in turn.
//
// Its form is text: the digest in lower-case hexadecimal, a line break, then the archive's file
// name in code page 1251 to the end.
#pragma once

#include <optional>
#include <string>

#include "archive/codec/PayloadDigest.h"

namespace dat {

struct TPin {
  std::string fileName;  // code page 1251, no folder
  TDigest digest{};
};

std::string EncodePin(const TPin& pin);
// Nothing when bytes are not a pin's form.
std::optional<TPin> ParsePin(const std::string& bytes);

}  // namespace dat
