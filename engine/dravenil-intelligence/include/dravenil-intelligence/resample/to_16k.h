#pragma once

// To16k: one mono track, fed in pieces of any size, converted to exactly the
// number of 16 kHz samples its length corresponds to (frames × 16000 ÷ rate,
// halves rounded up). Speech recognition and the speaker stream read audio
// this way.
//
// The converter is the engine's windowed-sinc converter with its latency kept:
// the output starts 128 input frames late, and the flush at finish completes
// the tail, so the total is cut at exactly `expected` samples. At 16000 Hz the
// input is copied, never beyond `expected` samples.
//
// Failures carry no detail (the callers decide what they mean); after one the
// owner drops the converter.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

namespace dravenil::audio {
class SincBlocks;
}

namespace dravenil::intelligence::resample {

struct ResampleFailed {
  friend bool operator==(const ResampleFailed&, const ResampleFailed&) = default;
};

class To16k {
 public:
  // Fails for rate 0 and for a track whose 16 kHz length passes 64 bits.
  static std::expected<To16k, ResampleFailed> streaming(std::uint32_t rate, std::uint64_t frames);
  // streaming, with the whole output reserved up front so that appending
  // never reallocates.
  static std::expected<To16k, ResampleFailed> make(std::uint32_t rate, std::uint64_t frames);

  To16k(To16k&&) noexcept;
  To16k& operator=(To16k&&) noexcept;
  ~To16k();

  std::expected<void, ResampleFailed> push(std::span<const float> samples);

  // Flushes the converter until `expected` samples were delivered and gives
  // what was not taken yet.
  std::expected<std::vector<float>, ResampleFailed> finish() &&;

  // Everything produced since the last take; the list is emptied.
  std::vector<float> take_output();

  std::uint64_t expected() const { return expected_; }
  std::uint64_t produced() const { return produced_; }

 private:
  To16k(std::unique_ptr<audio::SincBlocks> converter, std::uint64_t expected);

  // Converts one full block from `block` and appends what fits below expected.
  std::expected<std::size_t, ResampleFailed> convert_block(const float* block);

  std::vector<float> pending_;
  std::vector<float> scratch_;
  std::vector<float> output_;
  std::unique_ptr<audio::SincBlocks> converter_;
  std::uint64_t produced_ = 0;
  std::uint64_t expected_ = 0;
};

}  // namespace dravenil::intelligence::resample
