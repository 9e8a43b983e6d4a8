#pragma once

// The two overlap tests by which overlay edits find their words, tokens
// their cuts, and kept records their new words. Both are strict, so an empty
// span never passes.

#include "dravenil-core/units.h"

namespace dravenil::core::overlay {

// A half-open span of frames [start, end); a reversed one is empty.
struct Span {
  Frames start;
  Frames end;
};

// Frames shared by the two spans; 0 when they are disjoint or reversed.
Frames overlap(Span a, Span b);

// Twice the overlap exceeds the length of the shorter span.
bool overlaps_most_of_shorter(Span a, Span b);

// Twice the overlap exceeds the length of `a`.
bool mostly_inside(Span a, Span b);

}  // namespace dravenil::core::overlay
