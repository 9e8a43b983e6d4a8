#pragma once

// The 10 ms level grid. Every level decision of the transcript logic (pauses,
// silence around words, word trimming, the loudest track) is taken on grid
// frames of about 10 ms, each reduced to its RMS level, instead of on samples.
//
// Grid frame k covers samples [k × frame_length, (k + 1) × frame_length), cut
// at the track length, so a track's last frame may be shorter.

#include "dravenil-core/units.h"

#include <cstdint>
#include <span>
#include <vector>

namespace dravenil::core {

// A half-open span of samples [start, end).
struct SampleSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend constexpr bool operator==(const SampleSpan&, const SampleSpan&) = default;
};

// A half-open range of grid frame indices [start, end).
struct FrameRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend constexpr bool operator==(const FrameRange&, const FrameRange&) = default;
};

struct FrameGrid {
  // Samples per grid frame: rate × 0.01 rounded half away from zero, and 1
  // when that is 0 or 1. Never 0.
  std::uint64_t frame_length = 1;
  // The track length in samples; no frame reaches past it.
  std::uint64_t total = 0;

  static FrameGrid make(SampleRate rate, std::uint64_t total);

  // The samples of frames [a, b), each bound capped at the track length.
  SampleSpan span(FrameRange frames) const;
  // The frames that touch samples [s, e) (e capped at the track length);
  // (0, 0) for an empty span.
  FrameRange frames_of(SampleSpan samples) const;
  // Samples [s, e) widened to whole frames and capped at the track length;
  // (0, 0) for an empty span.
  SampleSpan read_span(SampleSpan samples) const;

  friend constexpr bool operator==(const FrameGrid&, const FrameGrid&) = default;
};

// The RMS levels of a run of consecutive grid frames.
struct FrameRms {
  std::vector<float> values;
  // The grid index of the frame of values[0].
  std::uint64_t first = 0;

  // The level of grid frame `frame`; 0.0 outside the run.
  float at(std::uint64_t frame) const;
  // The largest level over [a, b); 0.0 for an empty range. Not-a-number
  // levels are passed over.
  float loudest(FrameRange frames) const;
  // One past the last frame of the run.
  std::uint64_t end() const { return first + values.size(); }

  friend bool operator==(const FrameRms&, const FrameRms&) = default;
};

// Levels of the whole frames inside samples [first_sample, first_sample + n),
// n being samples.size(). The first frame is the first that starts at or
// after first_sample; a frame that ends past the samples is not measured,
// except the track's own last (shorter) frame when the samples reach it.
// Squares are summed in double precision; levels are stored as floats.
FrameRms frame_rms(const FrameGrid& grid, std::uint64_t first_sample, std::span<const float> samples);

}  // namespace dravenil::core
