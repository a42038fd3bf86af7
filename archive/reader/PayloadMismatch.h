// The error of a pinned archive whose bytes are not the ones its Setup.exe was built for.
#pragma once

#include <string>

#include "rtl/Errors.h"

namespace dat {

class EPayloadMismatch : public rtl::Exception {
 public:
  // entry: the index of the entry whose bytes differ, or -1 for the archive's header,
  // digest table or directory.
  EPayloadMismatch(int entry, std::string entryName)
      : rtl::Exception(entry < 0 ? "the archive differs from its pin"
                                 : "entry differs from its digests: " + entryName),
        entry_(entry),
        entryName_(std::move(entryName)) {}
  int Entry() const { return entry_; }
  const std::string& EntryName() const { return entryName_; }

 private:
  int entry_;
  std::string entryName_;
};

}  // namespace dat
