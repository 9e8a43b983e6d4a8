#pragma once

// Frame counts and spans, cuts, kept ranges, joins and timelines written
// as plain numbers, for the tests that build edit lists and transcripts by hand.

#include "dravenil-core/cut.h"
#include "dravenil-core/edl/edl.h"
#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/frame_span.h"
#include "dravenil-core/units.h"

#include <cstdint>
#include <vector>

namespace dravenil::core::testing {

constexpr Frames frames(std::uint64_t n) { return Frames{n}; }

constexpr FrameSpan frame_span(std::uint64_t start, std::uint64_t end) { return FrameSpan{Frames{start}, Frames{end}}; }

// A cut of [start, end) asking for a crossfade of `fade` frames, unchecked.
constexpr Cut cut(std::uint64_t start, std::uint64_t end, std::uint64_t fade = 0) {
  return Cut{Frames{start}, Frames{end}, Frames{fade}};
}

constexpr edl::KeptRange kept_range(std::uint64_t start, std::uint64_t end) {
  return edl::KeptRange{Frames{start}, Frames{end}};
}

// A join whose crossfade of `length` frames begins at output frame `at`,
// over the cut [start, end).
constexpr edl::Join join(std::uint64_t at, std::uint64_t start, std::uint64_t end, std::uint64_t length) {
  return edl::Join{Frames{at}, Frames{start}, Frames{end}, Frames{length}};
}

// A timeline that keeps `ranges` of the source.
inline edl::Timeline kept(std::vector<edl::KeptRange> ranges) { return edl::Timeline::make(ranges); }

}  // namespace dravenil::core::testing
