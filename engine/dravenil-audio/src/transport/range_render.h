#pragma once

// How the prefetch side renders one track of a state that plays a range in
// a loop: the range body with its edge fades, then the gap's silence, again
// and again, installing a queued range at a cycle boundary.

#include <cstddef>
#include <cstdint>
#include <span>

#include "dravenil-core/engine_error.h"

namespace dravenil::audio {

class Schedule;
class PlaybackState;

namespace range {

// Renders track `track` of `state` at ring position `position` into the
// front of `out`, up to the end of the current body or gap; gives the number
// of samples produced. The body is the track's edited programme with its
// first and last `edge fade` frames faded (its first and last samples are
// silent); the gap is zeros. A read failure is returned.
core::Result<std::uint64_t> render(const PlaybackState& state, Schedule& schedule, std::size_t track,
                                   std::uint64_t position, std::span<float> out);

}  // namespace range

}  // namespace dravenil::audio
