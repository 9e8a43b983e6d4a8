#include "transport/sample_ring.h"

#include <algorithm>
#include <cstring>

namespace dravenil::audio {

SampleRing::SampleRing(std::uint64_t capacity)
    : capacity_(std::max<std::uint64_t>(capacity, 1)), samples_(new float[capacity_]()) {}

SampleRing::SampleRing(SampleRing&& other) noexcept
    : written(other.written.load(std::memory_order_relaxed)),
      read(other.read.load(std::memory_order_relaxed)),
      capacity_(other.capacity_),
      samples_(std::move(other.samples_)) {}

std::uint64_t SampleRing::push(std::span<const float> samples) {
  const std::uint64_t w = written.load(std::memory_order_relaxed);
  const std::uint64_t r = read.load(std::memory_order_acquire);
  const std::uint64_t used = w > r ? w - r : 0;
  const std::uint64_t room = capacity_ - std::min(used, capacity_);
  const std::uint64_t n = std::min<std::uint64_t>(samples.size(), room);
  if (n == 0) return 0;
  const std::uint64_t index = w % capacity_;
  const std::uint64_t first = std::min(n, capacity_ - index);
  std::memcpy(samples_.get() + index, samples.data(), first * sizeof(float));
  std::memcpy(samples_.get(), samples.data() + first, (n - first) * sizeof(float));
  written.store(w + n, std::memory_order_seq_cst);
  return n;
}

std::uint64_t SampleRing::skip(std::uint64_t count) {
  const std::uint64_t n = std::min(count, buffered());
  read.fetch_add(n, std::memory_order_seq_cst);
  return n;
}

}  // namespace dravenil::audio
