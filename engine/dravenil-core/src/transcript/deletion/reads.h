#pragma once

// Read-ahead for deletion planning. Every grid frame a planner meets uncached
// costs a round of reading, so before planning the session asks which audio
// the planning will look at and reads it in one pass of block-sized reads.
// The spans come from the transcript alone, never from audio: sorted, merged
// (so no block is read twice) and cut at block boundaries, ready for
// prefetch().

#include "dravenil-core/frame_grid.h"
#include "dravenil-core/transcript_ref.h"

#include <span>
#include <vector>

namespace dravenil::core::transcript::deletion {

struct PlanInput;

// What planning a cut batch over `selected` will read: one span around the
// lexical pieces of each word part, and the gaps around every filler of a
// filler-only part when fillers are planned from their surrounding silence.
// Parts without words or fillers read nothing.
std::vector<SampleSpan> read_spans(const PlanInput& input, std::span<const ViewRef> selected);

// What listing clean-up candidates around `refs` will read: the gap around
// each of those tokens.
std::vector<SampleSpan> pool_read_spans(const PlanInput& input, std::span<const ViewRef> refs);

// The spans as frame ranges of `grid` (ends capped at its total, empty spans
// dropped), sorted, merged where they overlap or touch, cut into block pieces
// and turned back into sample spans.
std::vector<SampleSpan> in_blocks(std::span<const SampleSpan> spans, const FrameGrid& grid);

}  // namespace dravenil::core::transcript::deletion
