#pragma once

// Protected cuts: cuts placed from word alignment, whose limits say how far
// their edges may move without eating into kept words, other cuts or the
// words' audible tails. The limits come from the cuts around the midpoint of
// the span being cut.

#include "dravenil-core/cut.h"
#include "dravenil-core/units.h"
#include "transcript/deletion/planned_cut.h"

#include <optional>
#include <span>
#include <vector>

namespace dravenil::core::transcript::deletion {

struct PlanInput;
struct RunPlan;

namespace protected_request {

// start + (end − start) / 2, rounded down; the start when end is before it.
Frames midpoint(Frames start, Frames end);

// The largest end + fade of the cuts ending at or before `mid`; 0 when none.
Frames lower_limit(std::span<const Cut> cuts, Frames mid);

// The smallest start − fade of the cuts starting after `mid`; `length` when
// none.
Frames upper_limit(std::span<const Cut> cuts, Frames mid, Frames length);

struct Request {
  PlannedCut cut;
  // The cut fits only without the hangover margins.
  bool tight = false;
  friend constexpr bool operator==(const Request&, const Request&) = default;
};

// The protected cut of one aligned run: the words' span fixes the midpoint,
// the active cuts of `input` and [floor, ceiling] bound it, and the cover
// span is kept clear of the neighbours' aligned edges plus their hangovers
// (seconds), or of the bare edges when the hangovers leave no room. None
// when even that leaves no room.
std::optional<Request> request(const PlanInput& input, Frames word_start, Frames word_end, Frames cover_start,
                               Frames cover_end, std::optional<Frames> previous_edge, std::optional<Frames> next_edge,
                               Frames floor, double hangover_before, double hangover_after, Frames ceiling);

// Narrows, in place, every protected cut with limits in `plans` (and in
// their alternatives, one level) against the own cuts of the other plans,
// as all plans stood before any was narrowed. Cuts of one plan never narrow
// each other. A cut may be left empty; none is removed.
void bound_selected(std::vector<RunPlan>& plans, Frames length);

// Narrows one protected cut against the cuts in force (with their fades);
// none when it has no limits or no room is left.
std::optional<PlannedCut> with_active(const PlannedCut& cut, std::span<const Cut> in_force, Frames length);

}  // namespace protected_request
}  // namespace dravenil::core::transcript::deletion
