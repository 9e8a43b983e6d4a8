#pragma once

// Levels of a mix and of each of its tracks over one stretch, and the
// reference levels against which silence is judged.
//
// A grid frame is silent when the mix is below max(0.05 × the mix reference,
// 0.001) and every track is below max(0.05 × its own reference, 0.001): quiet
// relative to how loud the speech is, and never louder than -60 dBFS.

#include "dravenil-core/frame_grid.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dravenil::core {

struct SilenceWindow {
  FrameRms mix;                  // levels of the sum of all sources
  std::vector<FrameRms> tracks;  // levels of each source, in source order

  // Levels of n samples from first_sample of each source and of their sum.
  // A source shorter than n is padded with zeros; a longer one is cut.
  static SilenceWindow make(const FrameGrid& grid, std::uint64_t first_sample, std::uint64_t n,
                            std::span<const std::span<const float>> sources);

  friend bool operator==(const SilenceWindow&, const SilenceWindow&) = default;
};

// What is known of one track's speech level.
struct TrackLevel {
  std::optional<float> level;  // the track's known speech level
  bool measured = false;       // use the level measured in the current window instead

  friend bool operator==(const TrackLevel&, const TrackLevel&) = default;
};

struct References {
  std::vector<float> levels;  // the reference level of each track
  float mix = 0.0F;           // the mix's reference, also the default of a track

  // One reference per measured value: the measured value when its track
  // asks for it, else the track's known level, else the default. Tracks
  // past the end of `tracks` have no level and take the default.
  static References make(std::span<const float> measured, std::span<const TrackLevel> tracks, float default_level);

  friend bool operator==(const References&, const References&) = default;
};

// The silence threshold for a reference level: max(0.05 × reference, 0.001).
float silence_threshold(float reference);

// Whether grid frame `frame` of the window is silent (see above). A track
// without a reference of its own is judged against the mix reference.
bool is_silent_frame(const SilenceWindow& window, const References& references, std::uint64_t frame);

}  // namespace dravenil::core
