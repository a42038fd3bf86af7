#include "tools/mkdat/BlockHashPool.h"

#include <algorithm>
#include <cstring>

namespace mkdat {

namespace {

constexpr size_t kBlockSize = static_cast<size_t>(dat::kDigestBlockSize);
// A batch holds eight whole blocks: large enough that handing it to a worker costs little
// beside hashing it, small enough that the workers start early.
constexpr size_t kBatchSize = 8 * kBlockSize;
constexpr unsigned kMaxWorkers = 4;

}  // namespace

BlockHashPool::BlockHashPool(unsigned workers, HashFn hash) : hash_(std::move(hash)) {
  if (!hash_)
    hash_ = [](const uint8_t* bytes, size_t count) { return dat::HashBytes(bytes, count); };
  if (workers == 0) workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
  // Two batches more than workers: one being filled while every worker hashes one, and one
  // hashed but not yet collected.
  batches_.resize(workers + 2);
  for (Batch& batch : batches_) batch.bytes.resize(kBatchSize);
  dat::PrepareHashing();
  try {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Run(); });
  } catch (...) {
    Stop();
    throw;
  }
}

BlockHashPool::~BlockHashPool() { Stop(); }

void BlockHashPool::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    queue_.clear();
  }
  queued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void BlockHashPool::BeginEntry() { blockOpen_ = false; }

void BlockHashPool::Add(const uint8_t* bytes, size_t count) {
  if (error_) std::rethrow_exception(error_);
  while (count > 0) {
    if (!blockOpen_ || blockFill_ == kBlockSize) StartNewBlock();
    Batch& batch = batches_[filling_];
    const size_t n = std::min(count, kBlockSize - blockFill_);
    std::memcpy(batch.bytes.data() + batch.used, bytes, n);
    batch.used += n;
    batch.blockEnds.back() = batch.used;
    blockFill_ += n;
    bytes += n;
    count -= n;
  }
}

// A block never spans two batches: when the one being filled has no room for a whole block,
// it goes to the workers and the next one (the oldest in flight, once collected) takes over.
void BlockHashPool::StartNewBlock() {
  if (batches_[filling_].used + kBlockSize > kBatchSize) {
    Dispatch(filling_);
    filling_ = (filling_ + 1) % batches_.size();
    Collect(filling_);
  }
  Batch& batch = batches_[filling_];
  batch.blockEnds.push_back(batch.used);
  blockOpen_ = true;
  blockFill_ = 0;
}

void BlockHashPool::Dispatch(size_t batch) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batches_[batch].state = State::Queued;
    queue_.push_back(batch);
  }
  queued_.notify_one();
}

void BlockHashPool::Collect(size_t index) {
  Batch& batch = batches_[index];
  {
    std::unique_lock<std::mutex> lock(mutex_);
    hashed_.wait(lock, [&] { return batch.state != State::Queued; });
  }
  if (batch.state == State::Done) {
    if (batch.error && !error_) error_ = batch.error;
    digests_.insert(digests_.end(), batch.digests.begin(), batch.digests.end());
  }
  batch.state = State::Empty;
  batch.used = 0;
  batch.blockEnds.clear();
  batch.digests.clear();
  batch.error = nullptr;
  if (error_) std::rethrow_exception(error_);
}

std::vector<dat::TDigest> BlockHashPool::Finish() {
  if (error_) std::rethrow_exception(error_);
  if (!batches_[filling_].blockEnds.empty()) Dispatch(filling_);
  // Oldest first: the batches were handed over in ring order.
  for (size_t i = 1; i <= batches_.size(); ++i) Collect((filling_ + i) % batches_.size());
  blockOpen_ = false;
  return std::move(digests_);
}

void BlockHashPool::Hash(Batch& batch) const {
  size_t start = 0;
  for (const size_t end : batch.blockEnds) {
    batch.digests.push_back(hash_(batch.bytes.data() + start, end - start));
    start = end;
  }
}

void BlockHashPool::Run() {
  for (;;) {
    size_t index;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      queued_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      index = queue_.front();
      queue_.pop_front();
    }
    Batch& batch = batches_[index];
    try {
      Hash(batch);
    } catch (...) {
      batch.error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch.state = State::Done;
    }
    hashed_.notify_all();
  }
}

}  // namespace mkdat
