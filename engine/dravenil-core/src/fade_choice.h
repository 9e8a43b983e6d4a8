#pragma once

// Choosing a cut's crossfade by listening to the join: the neighbourhood of
// the cut is rendered once per candidate fade and the candidate whose seam
// stands out least (the lowest seam flux) is kept.

#include "dravenil-core/cut.h"
#include "dravenil-core/units.h"

#include <span>

namespace dravenil::core {

struct MixWindow;
class SeamFlux;

namespace fade {

// Renders the mean mix from cut.start − margin to cut.end + margin (clipped
// to [0, total)) through a one-cut list with each candidate, crossfading
// equal-power (cosine out, sine in), and returns the candidate with the
// lowest seam flux at the join, the first on equal ratios. The cut's own fade
// comes back when the cut ends past `total`, the window is empty, or no
// candidate gives a join.
Frames choose(const MixWindow& source, Frames total, const Cut& cut, std::span<const Frames> candidates,
              const SeamFlux& flux, Frames margin);

}  // namespace fade
}  // namespace dravenil::core
