#pragma once

// Filling a new playback state before it is published, so that an edit or a
// jump while playing can hand over without a gap. Both loops run on the
// swapping thread over a state still private to it, while the realtime side
// goes on playing the old one; each stops when the rings hold enough, at
// the swap's deadline, or at the first failed read.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dravenil::audio {

class PlaybackState;
struct SwapRequest;

// How the preparation of a swap ended. The fallbacks index the transport's
// counters of swaps that repositioned hard instead.
enum class Prepared : std::uint8_t { ready, timed_out, read_failed, interrupted };

namespace swap {

using Clock = std::chrono::steady_clock;

// Preparation and catch-up together must be done by then after the start.
inline constexpr std::chrono::milliseconds deadline_after{500};
// Samples of the scratch a swap reads through.
inline constexpr std::size_t scratch_samples = 8192;

// Fills `fresh` until its rings reach the point where `old`'s playhead now
// lands, plus the start threshold and lead (275 ms), at most the ring size,
// the rest of the programme, or a second while a range plays. The old
// playhead is read afresh on every round, since it keeps moving.
Prepared prepare(PlaybackState& fresh, const PlaybackState& old, const SwapRequest& request, Clock::time_point deadline,
                 std::span<float> scratch, std::size_t chunk);

// Tops `fresh` up, under the control lock, by the start threshold and lead
// plus what `old` has played since its playhead stood at `caught`.
Prepared top_up(PlaybackState& fresh, const PlaybackState& old, std::uint64_t caught, Clock::time_point deadline,
                std::span<float> scratch, std::size_t chunk);

}  // namespace swap

}  // namespace dravenil::audio
