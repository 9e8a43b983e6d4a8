#pragma once

// Where speech is inside a stretch of audio, judged on the frame level cache:
// the silence test that deletion analysis uses, and the voiced segments
// between silences of 60 ms or more.

#include "dravenil-core/frame_grid.h"
#include "dravenil-core/silence_window.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"

#include <cstdint>
#include <vector>

namespace dravenil::core::transcript::deletion {

struct Silence {
  References references;
  // Spans that count as silent whatever their level (a part's inner pauses).
  std::vector<SampleSpan> quiet_spans;

  // Whether frame `frame` is silent: it lies wholly inside a quiet span, or
  // its levels are silent against the references.
  FrameLevels<bool> silent(const FrameCache& cache, std::uint64_t frame) const;
};

// A voiced stretch, in samples.
struct Segment {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  bool at_start = false;  // begins at the first frame of the examined range
  bool at_end = false;    // ends at its last frame

  friend constexpr bool operator==(const Segment&, const Segment&) = default;
};

// Silent runs shorter than this many frames stay part of the voice.
inline constexpr std::uint64_t min_silent_frames = 6;

// The voiced segments of samples [start, end), in order. `trim_start` drops
// a partial first frame and the leading silent frames of a segment that
// opens the range; `trim_end` does the same at the end.
FrameLevels<std::vector<Segment>> voiced_segments(const FrameCache& cache, const Silence& silence, std::uint64_t start,
                                                  std::uint64_t end, bool trim_start, bool trim_end);

}  // namespace dravenil::core::transcript::deletion
