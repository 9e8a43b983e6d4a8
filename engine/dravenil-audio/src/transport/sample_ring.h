#pragma once

// The sample ring of one track in a playback state: a lock-free ring with
// one writer (the prefetch thread, or the thread preparing a swap before the
// state is published) and one reader (the realtime fill).
//
// Positions count samples ever written and ever consumed, never wrapped:
// buffered = written − read, the write index is written mod capacity, the
// read index read mod capacity. The writer stores the samples, then
// publishes `written`; the reader loads `written` (acquire), reads the
// samples, then publishes `read`. Neither ever waits for the other.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace dravenil::audio {

class SampleRing {
 public:
  // A zeroed ring of `capacity` samples (at least 1).
  explicit SampleRing(std::uint64_t capacity);
  // Only while the ring is private to the thread building its state.
  SampleRing(SampleRing&& other) noexcept;
  SampleRing& operator=(SampleRing&&) = delete;

  std::uint64_t capacity() const { return capacity_; }

  // written − read, saturating at 0.
  std::uint64_t buffered() const {
    const std::uint64_t r = read.load(std::memory_order_acquire);
    const std::uint64_t w = written.load(std::memory_order_acquire);
    return w > r ? w - r : 0;
  }

  // Writer: copies as many of `samples` as there is room for at the write
  // index, wrapping, then publishes them; gives the number taken.
  std::uint64_t push(std::span<const float> samples);

  // Reader: the sample at position `position` (a position between read and
  // written).
  float at(std::uint64_t position) const { return samples_[position % capacity_]; }

  // Reader: out[i] += gain(i) × the i-th buffered sample for the first
  // `count` samples (count ≤ buffered), then consumes them.
  template <class Gain>
  void mix_into(float* out, std::uint64_t count, Gain&& gain);

  // Reader (or the preparing thread): drops `count` buffered samples
  // (at most what is buffered); gives the number dropped.
  std::uint64_t skip(std::uint64_t count);

  // Total samples ever written and ever consumed. The writer alone stores
  // `written`, the reader alone stores `read`.
  alignas(64) std::atomic<std::uint64_t> written{0};
  alignas(64) std::atomic<std::uint64_t> read{0};

 private:
  std::uint64_t capacity_;
  std::unique_ptr<float[]> samples_;
};

template <class Gain>
void SampleRing::mix_into(float* out, std::uint64_t count, Gain&& gain) {
  const std::uint64_t r = read.load(std::memory_order_acquire);
  std::uint64_t index = r % capacity_;
  for (std::uint64_t i = 0; i < count; ++i) {
    out[i] += gain() * samples_[index];
    if (++index == capacity_) index = 0;
  }
  read.store(r + count, std::memory_order_seq_cst);
}

}  // namespace dravenil::audio
