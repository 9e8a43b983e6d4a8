#pragma once

// Where a swap lands the playhead in a new programme, and how a state built
// there before it is published is moved on to where the old playhead has
// gone since.

#include <cstdint>

namespace dravenil::audio {

class Plan;
class PlaybackState;
struct SwapRequest;

namespace landing {

// The frame of `request`'s programme at which old playhead `p` (a frame of
// `old`) lands: the anchor's frame, or `p` traced through the source audio
// (0 without an old plan); with a carried range, a landing outside it
// becomes its start.
std::uint64_t frame(const SwapRequest& request, const Plan* old, std::uint64_t p);

// Moves `state`, still private to the caller, forward to programme frame
// `frame` by dropping the samples its rings already hold. False, and nothing
// moves, when the frame lies behind the state's playhead (or before the
// playhead's offset in its loop) or some ring holds too little.
bool advance(PlaybackState& state, std::uint64_t frame);

}  // namespace landing

}  // namespace dravenil::audio
