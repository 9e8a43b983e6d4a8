#include "media/hash_pipe.h"

#include <pthread.h>

namespace dravenil::session::media {

HashPipe::HashPipe(std::size_t chunk_bytes, std::size_t slots) : chunk_bytes_(chunk_bytes), lengths_(slots, 0) {
  buffers_.reserve(slots);
  for (std::size_t i = 0; i < slots; ++i) buffers_.push_back(std::make_unique<std::uint8_t[]>(chunk_bytes));
  thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

HashPipe::~HashPipe() {
  thread_.request_stop();
  changed_.notify_all();
}

std::span<std::uint8_t> HashPipe::take() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return handed_ - hashed_ < buffers_.size(); });
  return {buffers_[handed_ % buffers_.size()].get(), chunk_bytes_};
}

void HashPipe::hand(std::span<const std::uint8_t> bytes) {
  {
    std::lock_guard lock(mutex_);
    lengths_[handed_ % buffers_.size()] = bytes.size();
    ++handed_;
  }
  changed_.notify_all();
}

core::ContentHash HashPipe::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return hashed_ == handed_; });
  return hasher_.finish();
}

void HashPipe::run(std::stop_token stop) {
  ::pthread_setname_np(::pthread_self(), "dravenil-hash");
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, stop, [&] { return hashed_ < handed_; });
    if (stop.stop_requested()) return;
    const std::size_t slot = hashed_ % buffers_.size();
    const std::span<const std::uint8_t> chunk(buffers_[slot].get(), lengths_[slot]);
    // The producer never touches a handed-over buffer, so it is hashed unlocked.
    lock.unlock();
    hasher_.update(chunk);
    lock.lock();
    ++hashed_;
    changed_.notify_all();
  }
}

}  // namespace dravenil::session::media
