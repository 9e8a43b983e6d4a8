#pragma once

// A half-open stretch [from, to) of the project timeline, in frames.

#include "dravenil-core/units.h"

namespace dravenil::core {

struct FrameSpan {
  Frames from;
  Frames to;

  friend constexpr bool operator==(const FrameSpan&, const FrameSpan&) = default;
};

// Frames shared by two spans; 0 when they are disjoint.
constexpr Frames shared_frames(FrameSpan a, FrameSpan b) {
  const Frames from = a.from < b.from ? b.from : a.from;
  const Frames to = a.to < b.to ? a.to : b.to;
  return to.saturating_sub(from);
}

}  // namespace dravenil::core
