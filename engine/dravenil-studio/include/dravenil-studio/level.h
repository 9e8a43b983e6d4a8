#pragma once

// The level analyser: a streaming loudness measurement of one mono track that
// gives its gated integrated loudness and a loudness curve with one value per
// 100 ms, and the gated short-term loudness the level riding derives from that
// curve. Every value that leaves it carries +3.010299956639812 dB, so a mono
// voice reads as it would heard on both channels.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "dravenil-studio/studio_error.h"

namespace dravenil::studio::level {

// The offset of a mono voice heard on two channels (10 log10 2).
inline constexpr double dual_mono_db = 3.010299956639812;

// Frames per analysis block: 100 ms rounded to the nearest frame.
constexpr std::uint64_t block_frames(std::uint32_t rate) { return (std::uint64_t{rate} + 5) / 10; }

struct TrackLoudness {
  // Absent when the meter's figure is not finite (silence, too short).
  std::optional<double> integrated_lufs;
  // One value per 100 ms grid point: ceil(frames / block) + 1 points.
  std::vector<double> momentary_lufs;
  std::uint64_t frames = 0;
  std::uint32_t rate = 0;
};

class Analyser {
 public:
  // "unsupported analysis rate {}" below 8000 Hz.
  static std::expected<Analyser, StudioError> make(std::uint32_t rate);

  Analyser(Analyser&&) noexcept = default;
  Analyser& operator=(Analyser&&) noexcept = default;
  ~Analyser();

  // The next samples, in time order. A block holding NaN or infinity is refused
  // whole ("audio contains NaN or infinity") and leaves the analyser as it was.
  std::expected<void, StudioError> push(std::span<const float> samples);

  // The measurement; the last partial block counts as a block.
  std::expected<TrackLoudness, StudioError> finish() &&;

 private:
  // The loudness meter, kept out of this header.
  struct Meter;
  struct Destroy {
    void operator()(Meter* meter) const;
  };
  Analyser(std::unique_ptr<Meter, Destroy> meter, std::uint32_t rate);
  std::expected<void, StudioError> record_momentary();

  std::unique_ptr<Meter, Destroy> meter_;
  std::vector<double> momentary_;
  std::uint64_t block_ = 0;
  std::uint64_t filled_ = 0;
  std::uint64_t frames_ = 0;
  std::uint32_t rate_ = 0;
};

// For each curve value, the energy mean of the values at or above `gate` within
// 15 points before it and 14 after it; absent where none is.
std::vector<std::optional<double>> gated_short_term(std::span<const double> curve, double gate);

}  // namespace dravenil::studio::level
