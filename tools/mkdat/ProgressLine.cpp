/*
 * Update may be called as often as the packer likes: the clock decides which calls print, and the
 * rest return at once. Once a line has been printed, shown_ makes the destructor erase it, so
 * later messages start on a clean line.
 */
#include "tools/mkdat/ProgressLine.h"

#include <cstdio>

namespace mkdat {

namespace {
constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kInterval = std::chrono::milliseconds(200);
}  // namespace

ProgressLine::ProgressLine(bool enabled) : enabled_(enabled), start_(Clock::now()), last_(start_) {}

ProgressLine::~ProgressLine() {
  if (shown_) std::fputs("\r\033[K", stderr);
}

void ProgressLine::Update(const PackProgress& p) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kQuietStart || now - last_ < kInterval) return;
  last_ = now;
  shown_ = true;
  // A pack of zero bytes shows 100%, which also avoids a division by zero.
  const double percent = p.bytesTotal > 0 ? 100.0 * static_cast<double>(p.bytesDone) /
                                                static_cast<double>(p.bytesTotal)
                                          : 100.0;
  std::fprintf(stderr, "\rmkdat: %zu of %zu files, %lld of %lld MiB (%.0f%%)\033[K", p.filesDone,
               p.filesTotal, static_cast<long long>(p.bytesDone >> 20),
               static_cast<long long>(p.bytesTotal >> 20), percent);
  std::fflush(stderr);
}

}  // namespace mkdat
