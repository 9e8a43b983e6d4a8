#include "block_pipe.h"

#include <pthread.h>

namespace dravenil::audio::detail {

BlockPipe::BlockPipe(Consumer consumer, std::size_t depth) : consumer_(std::move(consumer)), slots_(depth) {
  thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

BlockPipe::~BlockPipe() {
  thread_.request_stop();
  changed_.notify_all();
}

core::Result<void> BlockPipe::outcome_locked() {
  if (thrown_) std::rethrow_exception(thrown_);
  if (failure_) return std::unexpected(*failure_);
  return {};
}

core::Result<void> BlockPipe::push(std::span<const float> block) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return pushed_ - consumed_ < slots_.size() || failure_ || thrown_; });
  if (failure_ || thrown_) return outcome_locked();
  // The consumer never touches a slot that is not queued, so it is filled unlocked.
  std::vector<float>& slot = slots_[pushed_ % slots_.size()];
  lock.unlock();
  slot.assign(block.begin(), block.end());
  lock.lock();
  ++pushed_;
  changed_.notify_all();
  return {};
}

core::Result<void> BlockPipe::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return consumed_ == pushed_ || failure_ || thrown_; });
  thread_.request_stop();
  lock.unlock();
  if (thread_.joinable()) thread_.join();
  lock.lock();
  return outcome_locked();
}

void BlockPipe::run(std::stop_token stop) {
  ::pthread_setname_np(::pthread_self(), "dravenil-stage");
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, stop, [&] { return consumed_ < pushed_; });
    // finish() stops the thread only once the queue is empty; a stop from the
    // destructor drops what is queued.
    if (stop.stop_requested()) return;
    const std::vector<float>& slot = slots_[consumed_ % slots_.size()];
    lock.unlock();
    core::Result<void> done;
    std::exception_ptr thrown;
    try {
      done = consumer_(slot);
    } catch (...) {
      thrown = std::current_exception();
    }
    lock.lock();
    if (thrown || !done) {
      thrown_ = thrown;
      if (!done) failure_ = done.error();
      changed_.notify_all();
      return;
    }
    ++consumed_;
    changed_.notify_all();
  }
}

}  // namespace dravenil::audio::detail
