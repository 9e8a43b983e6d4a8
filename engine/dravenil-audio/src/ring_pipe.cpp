#include "dravenil-audio/ring_pipe.h"

#include <algorithm>

#include <pthread.h>

namespace dravenil::audio {

template <class T>
RingPipe<T>::RingPipe(Consumer consumer, std::size_t slots, std::size_t capacity, const char* thread_name)
    : consumer_(std::move(consumer)), thread_name_(thread_name), buffers_(slots), lengths_(slots, 0) {
  for (auto& buffer : buffers_) buffer.resize(capacity);
  thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

template <class T>
RingPipe<T>::~RingPipe() {
  thread_.request_stop();
  changed_.notify_all();
}

template <class T>
core::Result<void> RingPipe<T>::outcome_locked() {
  if (thrown_) std::rethrow_exception(thrown_);
  if (failure_) return std::unexpected(*failure_);
  return {};
}

template <class T>
core::Result<std::span<T>> RingPipe<T>::take() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return handed_ - consumed_ < buffers_.size() || failure_ || thrown_; });
  if (failure_ || thrown_) {
    if (auto outcome = outcome_locked(); !outcome) return std::unexpected(std::move(outcome.error()));
  }
  return std::span<T>(buffers_[handed_ % buffers_.size()]);
}

template <class T>
void RingPipe<T>::hand(std::size_t count) {
  {
    std::lock_guard lock(mutex_);
    lengths_[handed_ % buffers_.size()] = count;
    ++handed_;
  }
  changed_.notify_all();
}

template <class T>
core::Result<void> RingPipe<T>::push(std::span<const T> items) {
  auto taken = take();
  if (!taken) return std::unexpected(std::move(taken.error()));
  std::span<T> buffer = *taken;
  if (buffer.size() < items.size()) {
    // Only the producer touches a free slot, so it may grow unlocked.
    std::vector<T>& slot = buffers_[handed_ % buffers_.size()];
    slot.resize(items.size());
    buffer = slot;
  }
  std::copy(items.begin(), items.end(), buffer.begin());
  hand(items.size());
  return {};
}

template <class T>
core::Result<void> RingPipe<T>::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return consumed_ == handed_ || failure_ || thrown_; });
  thread_.request_stop();
  lock.unlock();
  if (thread_.joinable()) thread_.join();
  lock.lock();
  return outcome_locked();
}

template <class T>
void RingPipe<T>::run(std::stop_token stop) {
  ::pthread_setname_np(::pthread_self(), thread_name_);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, stop, [&] { return consumed_ < handed_; });
    // finish() stops the thread only once the queue is empty; a stop from the
    // destructor drops what is queued.
    if (stop.stop_requested()) return;
    const std::size_t slot = consumed_ % buffers_.size();
    const std::span<const T> items(buffers_[slot].data(), lengths_[slot]);
    lock.unlock();
    core::Result<void> done;
    std::exception_ptr thrown;
    try {
      done = consumer_(items);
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

template class RingPipe<float>;
template class RingPipe<std::uint8_t>;

}  // namespace dravenil::audio
