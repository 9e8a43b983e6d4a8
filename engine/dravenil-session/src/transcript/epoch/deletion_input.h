#pragma once

// The deletion planners' input taken from one published epoch view: its
// tokens in view order, its tracks, active cuts, session length and settings.
// Built outside the core lock by whoever plans against the view.

#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript/deletion/plan_input.h"

namespace dravenil::session::transcript::epoch {

struct EpochView;

// The view must have a rate (the caller checks it first). The aligned-filler
// switch follows the collapse-pauses setting.
core::transcript::deletion::PlanInput deletion_input(const EpochView& view);

// The view's active cuts with their fades, in projection order.
std::vector<core::Cut> active_cuts(const EpochView& view);

}  // namespace dravenil::session::transcript::epoch
