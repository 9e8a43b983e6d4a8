#pragma once

// The two overlap tests by which overlay edits find their words and tokens
// their cuts. Both are strict, so an empty range never passes.

#include "dravenil-core/units.h"

namespace dravenil::core {

struct FrameRange {
    Frames start;
    Frames end;
};

// Frames shared by the two ranges; 0 when they are disjoint or reversed.
Frames overlap(FrameRange a, FrameRange b);

// Twice the overlap exceeds the length of the shorter range.
bool overlaps_most_of_shorter(FrameRange a, FrameRange b);

// Twice the overlap exceeds the length of `a`.
bool mostly_inside(FrameRange a, FrameRange b);

}  // namespace dravenil::core
