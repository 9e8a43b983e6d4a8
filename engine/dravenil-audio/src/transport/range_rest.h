#pragma once

// The control side's questions about a looping range: where it was some
// frames ago (also across an edit that landed while it played), how it
// carries into a new programme, and what a state landing over it keeps of
// the old programme's loop.

#include <cstdint>
#include <optional>

#include "dravenil-audio/play_range.h"
#include "transport/before.h"

namespace dravenil::audio {

class Plan;
class PlaybackState;

namespace range {

// Where the audible range of `state` was `behind` frames ago; none without a
// range, or for a point older than what the state still knows.
std::optional<RangeRest> rest(const PlaybackState& state, std::uint64_t behind);

// The range `current` plays, mapped into `plan`: none without one, or when
// less than two edge fades of it is left there.
std::optional<PlayRange> carried(const PlaybackState* current, const Plan& plan);

// What a state landing at played count `new_played` over `old` (replaced
// at its audible count `old_played`) keeps of old's loop; none when old
// plays no range.
std::optional<Before> stretches(const PlaybackState& old, std::uint64_t old_played, std::uint64_t new_played);

}  // namespace range

}  // namespace dravenil::audio
