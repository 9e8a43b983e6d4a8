#pragma once

// One removed stretch of a source time line, and the order in which cuts
// enter a cut list.

#include <vector>

#include "dravenil-core/units.h"

namespace dravenil::core {

// Frames [start, end) are removed; `end` is the first frame kept after the
// cut. `fade` is the crossfade length requested at the join; the playlist
// compiler shortens it to fit the audio on either side and to an even count.
struct Cut {
  Frames start;
  Frames end;
  Frames fade;

  friend constexpr bool operator==(const Cut&, const Cut&) = default;
};

// Sorts by start, ascending; cuts with the same start keep their input order,
// so the order of creation decides between them.
void sort_cuts_by_start(std::vector<Cut>& cuts);

}  // namespace dravenil::core
