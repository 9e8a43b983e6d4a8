#pragma once

// The preview limiter: a mono, sample-by-sample brick-wall limiter that holds a
// studio preview under a true-peak ceiling after a loudness gain. Look-ahead of
// W + 16 samples (W = 5 ms, rounded half away from zero), attack smoothed over
// W + 1 samples, exponential release of 75 ms. The output is the input delayed
// by the latency; the first `latency` output samples of a stream are 0.
//
// Every ring is allocated when the limiter is made: push, render and finish
// allocate nothing and take no lock, so the transport runs it in the realtime
// render path. A limiter belongs to one thread at a time.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "dravenil-audio/true_peak.h"

namespace dravenil::audio {

enum class PreviewError { UnsupportedRate, SliceShape, Gain, Ceiling, Finished };

// The error's name, which is also how it prints.
std::string_view to_string(PreviewError error);

struct PreviewSettings {
  std::uint32_t rate = 0;
  float gain_db = 0.0f;     // loudness gain applied before limiting
  float ceiling_db = 0.0f;  // true-peak ceiling, dBTP

  // Checks, in order: the rate is one of 11025, 16000, 22050, 44100, 48000 and
  // 96000; the gain is finite and at most 40 dB either way; the ceiling is
  // finite and at most −1.11 dBTP (compared in 32-bit floats).
  static std::expected<PreviewSettings, PreviewError> make(std::uint32_t rate, float gain_db, float ceiling_db);
};

// The minimum of the values pushed with the last `window` + 1 indexes, as a
// monotonic queue; only negative values are kept, so an empty queue means 0.
class FixedMin {
 public:
  explicit FixedMin(std::uint64_t window);

  double push(std::uint64_t index, double value);

 private:
  struct Entry {
    std::uint64_t index;
    double value;
  };
  Entry& at(std::uint64_t i) { return entries_[(head_ + i) % entries_.size()]; }

  std::vector<Entry> entries_;
  std::uint64_t window_;
  std::uint64_t head_ = 0;
  std::uint64_t len_ = 0;
};

class PreviewLimiter {
 public:
  // The settings' checks, then a largest block of 0 is SliceShape.
  static std::expected<PreviewLimiter, PreviewError> make(std::uint32_t rate, std::uint64_t max_block, float ceiling_db,
                                                          float gain_db);
  // A limiter for checked settings; the transport passes no block limit.
  static PreviewLimiter allocate(const PreviewSettings& settings, std::uint64_t max_block = UINT64_MAX);

  // The output for the sample pushed `latency` pushes earlier, or nothing while
  // filling or once the output has caught up with the submitted input.
  std::optional<float> push(float sample);

  // Scales, cleans and limits one block: `out` receives the input delayed by
  // the latency. Refuses a finished limiter (Finished) and an empty block,
  // slices of different lengths or a block beyond the largest (SliceShape),
  // changing nothing.
  std::expected<void, PreviewError> render(std::span<const float> in, std::span<float> out);

  // Ends the stream and flushes its last `latency` samples into `out` (as far
  // as it has room; a later call continues); gives the number written.
  std::uint64_t finish(std::span<float> out);

  std::uint64_t latency() const { return latency_; }
  std::uint64_t window() const { return latency_ - 16; }
  std::uint64_t max_block() const { return max_block_; }
  bool finished() const { return finished_; }
  float input_gain() const { return input_gain_; }
  // The gain applied to the last output sample, in dB (0 or below).
  double gain_db() const { return gain_; }

  // For a caller that feeds push itself (the transport's bus): counts
  // submitted samples, and turns one input sample into what push takes.
  void submit(std::uint64_t samples) { submitted_ += samples; }
  float prepare(float sample) const;

 private:
  PreviewLimiter(const PreviewSettings& settings, std::uint64_t window, std::uint64_t max_block);

  FixedMin peak_min_;
  FixedMin hold_min_;
  std::vector<double> smoothing_;
  std::uint64_t smoothing_position_ = 0;
  double smoothing_sum_ = 0.0;
  std::uint64_t smoothing_negative_ = 0;
  std::vector<float> delay_;
  std::uint64_t delay_position_ = 0;
  double ceiling_db_;
  std::uint64_t max_block_;
  std::uint64_t latency_;
  Detector detector_;
  double release_;
  double gain_ = 0.0;
  std::uint64_t pushed_ = 0;
  std::uint64_t submitted_ = 0;
  std::uint64_t flushed_ = 0;
  float input_gain_;
  bool finished_ = false;
};

}  // namespace dravenil::audio
