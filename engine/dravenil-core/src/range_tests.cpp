#include "range_tests.h"

#include <algorithm>

namespace dravenil::core::overlay {
namespace {

Frames length(Span r) { return r.end.saturating_sub(r.start); }

// 2 × overlap > limit, with the doubling saturating at the largest value.
bool doubled_exceeds(Frames shared, Frames limit) { return shared.saturating_add(shared) > limit; }

}  // namespace

Frames overlap(Span a, Span b) { return std::min(a.end, b.end).saturating_sub(std::max(a.start, b.start)); }

bool overlaps_most_of_shorter(Span a, Span b) { return doubled_exceeds(overlap(a, b), std::min(length(a), length(b))); }

bool mostly_inside(Span a, Span b) { return doubled_exceeds(overlap(a, b), length(a)); }

}  // namespace dravenil::core::overlay
