// The packer's progress on a terminal: one line on stderr, rewritten in place, shown only
// when the pack takes more than a moment.
#pragma once

#include <chrono>

#include "tools/mkdat/Packer.h"

namespace mkdat {

class ProgressLine {
 public:
  explicit ProgressLine(bool enabled);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Update(const PackProgress& progress);

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point last_;
};

}  // namespace mkdat
