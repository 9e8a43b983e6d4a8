#pragma once

// The engine's windowed-sinc converter driven one fixed block at a time, for
// owners that keep their own bookkeeping of pending input and delivered output
// (the 16 kHz feed of speech recognition). The filter is the cache build's:
// 256 taps at 256 phases, a squared Blackman-Harris window, cubic interpolation
// between phases, 1024-frame input blocks, a ratio fixed for the whole run.
// Unlike the cache build's stream, the output may keep the filter's latency:
// it then starts half a filter (128 input frames) late.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

namespace dravenil::audio {

namespace detail {
class SincKernel;
}

class SincBlocks {
 public:
  static constexpr std::size_t block_frames = 1024;

  enum class Latency : std::uint8_t { compensated, kept };

  // Fails (with a reason) for a ratio that is not above zero or lies outside
  // 1/256 to 256.
  static std::expected<SincBlocks, std::string> make(std::uint32_t from_rate, std::uint32_t to_rate, Latency latency);

  SincBlocks(SincBlocks&&) noexcept;
  SincBlocks& operator=(SincBlocks&&) noexcept;
  ~SincBlocks();

  // The room one block's output can need: floor(block_frames × ratio + 10).
  std::size_t block_capacity() const { return capacity_; }

  // Converts exactly block_frames input frames; writes at most out.size()
  // frames and gives their number.
  std::size_t convert(std::span<const float, block_frames> input, std::span<float> out);

 private:
  SincBlocks(std::unique_ptr<detail::SincKernel> kernel, std::size_t capacity);

  std::unique_ptr<detail::SincKernel> kernel_;
  std::size_t capacity_ = 0;
};

}  // namespace dravenil::audio
