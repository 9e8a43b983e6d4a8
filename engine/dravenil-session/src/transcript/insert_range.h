#pragma once

// Where an inserted word sits on its track. A word is at least six grid
// frames long (about 60 ms: a grid frame is the session's 10 ms, and 6 frames
// while the session has no rate). A range the user gives must be that long and
// end within the session; without one, the word goes into the gap after its
// anchor when the gap is long enough, else over the anchor itself.

#include <optional>
#include <utility>

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/token.h"
#include "dravenil-core/units.h"

namespace dravenil::session {
struct Open;
}

namespace dravenil::session::transcript::insert_range {

using Range = std::pair<core::Frames, core::Frames>;

// Six grid frames at the session's rate.
core::Frames min_length(const Open& state);

// The given range, unchanged, when it is long enough and ends within the
// session; InvalidRange otherwise.
core::Result<Range> checked_range(const Open& state, core::Frames start, core::Frames end);

// The range for a word inserted on `track` after `anchor` (at the track's
// start without one), from the published view's tokens of that track.
Range default_range(const Open& state, const core::TrackId& track, const std::optional<core::Token>& anchor);

}  // namespace dravenil::session::transcript::insert_range
