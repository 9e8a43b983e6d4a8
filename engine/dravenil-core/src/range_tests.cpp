#include "dravenil-core/range_tests.h"

#include <algorithm>

namespace dravenil::core {
namespace {

Frames length(FrameRange r) { return r.end.saturating_sub(r.start); }

// 2 × overlap > limit, with the doubling saturating at the largest value.
bool doubled_exceeds(Frames shared, Frames limit) {
    return shared.saturating_add(shared) > limit;
}

}  // namespace

Frames overlap(FrameRange a, FrameRange b) {
    return std::min(a.end, b.end).saturating_sub(std::max(a.start, b.start));
}

bool overlaps_most_of_shorter(FrameRange a, FrameRange b) {
    return doubled_exceeds(overlap(a, b), std::min(length(a), length(b)));
}

bool mostly_inside(FrameRange a, FrameRange b) { return doubled_exceeds(overlap(a, b), length(a)); }

}  // namespace dravenil::core
