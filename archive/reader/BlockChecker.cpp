// The checking stage: one queue of blocks under one lock, workers woken by a condition variable.
#include "archive/reader/BlockChecker.h"

#include <algorithm>
#include <cstring>

namespace dat {

namespace {

bool BlockMatches(const TCheck& check, int64_t index, BlockHash hash) {
  const int64_t from = index * kDigestBlockSize;
  const int64_t count = std::min(kDigestBlockSize, check.count - from);
  const TDigest got = hash(check.bytes + from, static_cast<size_t>(count));
  return std::memcmp(got.data(), check.digests + index * static_cast<int64_t>(kDigestSize),
                     kDigestSize) == 0;
}

}  // namespace

bool CheckHere(const TCheck& check, BlockHash hash) {
  for (int64_t i = 0; i < DigestBlocks(check.count); ++i) {
    if (!BlockMatches(check, i, hash)) return false;
  }
  return true;
}

TBlockChecker::TBlockChecker(int workers, BlockHash hash)
    : workerCount_(std::max(workers, 1)), hash_(hash) {
  PrepareHashing();
}

TBlockChecker::~TBlockChecker() {
  {
    rtl::TLockHold hold(mutex_);
    stop_ = true;
  }
  work_.WakeAll();
  for (std::thread& worker : workers_) worker.join();
}

void TBlockChecker::Submit(TCheck& check) {
  const int64_t blocks = DigestBlocks(check.count);
  int64_t queued = 0;
  {
    rtl::TLockHold hold(mutex_);
    check.left = blocks;
    check.differs = false;
    check.failure = nullptr;
    for (int64_t i = 0; i < blocks; ++i) queue_.push_back(Block{&check, i});
    queued = static_cast<int64_t>(queue_.size());
  }
  // Started when blocks first wait for them, never more than have been in flight at once: a
  // run of one-block entries starts none, a run of two-block entries at most two.
  while (static_cast<int>(workers_.size()) < std::min<int64_t>(workerCount_, queued))
    workers_.emplace_back([this] { Work(); });
  // One worker woken for each block: the others sleep on.
  for (int64_t i = 0; i < std::min<int64_t>(blocks, workerCount_); ++i) work_.WakeOne();
}

void TBlockChecker::Run(const Block& block) {
  bool matches = false;
  std::exception_ptr failure;
  try {
    matches = BlockMatches(*block.check, block.index, hash_);
  } catch (...) {
    failure = std::current_exception();
  }
  bool last = false;
  {
    rtl::TLockHold hold(mutex_);
    TCheck& check = *block.check;
    if (failure && !check.failure) check.failure = failure;
    if (!matches) check.differs = true;
    last = --check.left == 0;
  }
  if (last) done_.WakeAll();
}

void TBlockChecker::Work() {
  rtl::TLockHold hold(mutex_);
  for (;;) {
    work_.Wait(mutex_, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    const Block block = queue_.front();
    queue_.pop_front();
    mutex_.Unlock();
    Run(block);  // never throws
    mutex_.Lock();
  }
}

bool TBlockChecker::Wait(TCheck& check, bool help) {
  std::exception_ptr failure;
  bool differs = false;
  {
    rtl::TLockHold hold(mutex_);
    while (help && !queue_.empty() && queue_.front().check == &check) {
      const Block block = queue_.front();
      queue_.pop_front();
      mutex_.Unlock();
      Run(block);  // never throws
      mutex_.Lock();
    }
    done_.Wait(mutex_, [&check] { return check.left == 0; });
    failure = check.failure;
    differs = check.differs;
  }
  if (failure) std::rethrow_exception(failure);
  return !differs;
}

}  // namespace dat
