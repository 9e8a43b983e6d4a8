#pragma once

// A ring of buffers consumed in order on a thread of its own, so that whoever
// fills the next buffers (reading a file, decoding) overlaps the consumer's work
// on this one (hashing, converting and writing).
//
// Protocol, from one producer thread:
//   auto buffer = pipe.take();          // a free buffer, waiting while all are queued
//   ... fill a prefix of *buffer ...
//   pipe.hand(filled);                  // queue that prefix for the consumer
// or pipe.push(items), which copies a span in (the buffer grows to fit). Then
// pipe.finish() waits until everything queued is consumed and stops the thread.
//
// The consumer's first failure ends the consuming: later buffers are dropped,
// and take, push and finish give that failure. An exception of the consumer is
// thrown again from take, push or finish on the producer's thread. Dropping the
// pipe without finish() discards what is queued.
//
// Defined for float (sample blocks) and std::uint8_t (file chunks).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "dravenil-core/engine_error.h"

namespace dravenil::audio {

template <class T>
class RingPipe {
 public:
  using Consumer = std::function<core::Result<void>(std::span<const T>)>;

  // `slots` zero-filled buffers of `capacity` items each; the consumer runs on
  // a thread named `thread_name` (at most 15 bytes).
  RingPipe(Consumer consumer, std::size_t slots, std::size_t capacity, const char* thread_name);
  RingPipe(const RingPipe&) = delete;
  RingPipe& operator=(const RingPipe&) = delete;
  ~RingPipe();

  // The next free buffer, whole. The producer may fill it until it hands it over.
  core::Result<std::span<T>> take();
  // Queues the first `count` items of the buffer take() gave last.
  void hand(std::size_t count);
  // take(), copy `items` in, hand().
  core::Result<void> push(std::span<const T> items);
  core::Result<void> finish();

 private:
  void run(std::stop_token stop);
  // The consumer's failure or exception, if any; call with the mutex held.
  core::Result<void> outcome_locked();

  Consumer consumer_;
  const char* thread_name_;
  std::vector<std::vector<T>> buffers_;
  std::vector<std::size_t> lengths_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  // Buffers handed over and buffers consumed so far; buffer n is slot n mod
  // slots, free again once consumed. The producer and the consumer never
  // touch the same slot, so buffers are filled and consumed unlocked.
  std::uint64_t handed_ = 0;
  std::uint64_t consumed_ = 0;
  std::optional<core::EngineError> failure_;
  std::exception_ptr thrown_;
  std::jthread thread_;
};

extern template class RingPipe<float>;
extern template class RingPipe<std::uint8_t>;

}  // namespace dravenil::audio
