#pragma once

// A stretch of the project's tracks mixed down to one channel, cut out around
// a cut. Edge placement reads the sum (where is it quiet); the fade chooser
// reads the mean (how does the join sound at the level of one voice).

#include "dravenil-core/units.h"

#include <cstdint>
#include <span>
#include <vector>

namespace dravenil::core {

struct MixWindow {
  std::vector<float> sum;   // sample-wise sum of the tracks
  std::vector<float> mean;  // sum × 1 / (number of tracks, at least 1)
  Frames start;             // the source frame of the first sample

  // Mixes n samples of every track, starting at source frame `first`; a
  // track shorter than n contributes 0.0 past its end.
  static MixWindow from_tracks(Frames first, std::uint64_t n, std::span<const std::span<const float>> tracks);

  // Source frames [from, to) of the sum or of the mean; frames outside the
  // window read as 0.0. Empty when to is not after from.
  std::vector<float> sum_between(Frames from, Frames to) const;
  std::vector<float> mean_between(Frames from, Frames to) const;

  friend bool operator==(const MixWindow&, const MixWindow&) = default;
};

}  // namespace dravenil::core
