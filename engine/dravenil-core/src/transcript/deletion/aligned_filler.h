#pragma once

// Growing the aligned cut of a run of fillers into the silence on either
// side: each edge moves out through the filler's own fading track level to
// a frame that is silent overall, and then into that silence, leaving half
// the natural gap where the silence meets the speech around it.

#include "dravenil-core/frame_span.h"
#include "dravenil-core/silence_window.h"
#include "dravenil-core/token.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "transcript/deletion/shape.h"
#include "transcript/deletion/table.h"

#include <optional>

namespace dravenil::core::transcript::deletion::aligned_filler {

// A grown side: where the cut edge goes and how far the room reaches.
struct Side {
  Frames edge;
  Frames bound;
  friend constexpr bool operator==(const Side&, const Side&) = default;
};

// One side of the cut at `edge`, judged on `token`'s track: the edge is
// kept (edge, edge) when the token has no listed track, when no frame
// within 0.3 s inside [lower, upper) qualifies, or when that frame is not
// silent overall.
FrameLevels<Side> grow_side(const PlanInput& input, const FrameCache& cache, const Token& token, Frames edge,
                            Frames lower, Frames upper, const References& references, bool left);

struct Grown {
  Frames from;
  Frames to;
  Frames lower;
  Frames upper;
  friend constexpr bool operator==(const Grown&, const Grown&) = default;
};

// The aligned cover [first's start, last's end) of a filler run grown on
// both sides, within [lo, hi) and clear of the neighbours' aligned ranges;
// the room is narrowed to the silence found. A cover left empty by the
// neighbours is returned clamped, with the limits unchanged.
FrameLevels<Grown> grow(const Table& table, const FrameCache& cache, const Shape& shape, const Token& first,
                        const Token& last, FrameSpan cover, std::optional<FrameSpan> previous,
                        std::optional<FrameSpan> next, Frames lo, Frames hi);

}  // namespace dravenil::core::transcript::deletion::aligned_filler
