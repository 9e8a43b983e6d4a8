#pragma once

// The realtime fill: what the platform's output render callback runs for
// every block. It takes the newest published playback state, mixes the
// state's rings with their lane gains, runs the studio preview limiter when
// previewing, blends a handover crossfade, and writes mono output to both
// channels. It never locks, waits, allocates or frees: every buffer it
// touches was allocated when its state was built, and states are freed only
// by the control side (Retirer).

#include <cstddef>
#include <cstdint>

namespace dravenil::audio {

class PlaybackState;
struct RenderHandle;

// The allocation guard of the realtime fill. Whoever can observe the
// allocator (the platform's guard, or a counting allocator in tests)
// installs a watch; the fill calls `enter` on its thread before it starts and
// `leave` after it ends. `leave` gives the allocations and releases seen in
// between; a non-zero count is reported on standard error after the fill.
struct AllocationWatch {
  void (*enter)() = nullptr;
  std::uint64_t (*leave)() = nullptr;
};

// Installs `watch` (null removes it); it must outlive every later fill.
void install_allocation_watch(const AllocationWatch* watch);

namespace rt {

// The fill protocol over the handle: exclusive (a concurrent call writes
// silence), silent while the output is not running, counting the fill,
// taking the newest state and noticing a handover. Writes exactly `frames`
// frames to both buffers and gives `frames`.
std::uint64_t fill(RenderHandle& handle, float* left, float* right, std::uint64_t frames);

}  // namespace rt

namespace bus {

// Renders one block of `state` (null: silence) into `left` and copies it to
// `right`. `source` is the state handed over from when the first fill of
// `state` found the one it names as its predecessor.
std::uint64_t render(RenderHandle& handle, PlaybackState* state, PlaybackState* source, float* left, float* right,
                     std::uint64_t frames);

// Mixes `count` frames of every strip of `state` into `out` (which holds
// zeros or audio to add to), from the state's played count: rings consumed,
// gains advanced, `played` untouched.
void pull(PlaybackState& state, float* out, std::uint64_t count);

// Mixes `count` frames of strip `index` into `out` at programme frame
// `frame` with its gains (at most what its ring holds).
void add_strip(PlaybackState& state, std::size_t index, std::uint64_t frame, float* out, std::uint64_t count);

}  // namespace bus

namespace handover {

// The realtime half of a faded swap, at the first fill of `state` whose
// predecessor `source` was still being played: skips `state` forward by what
// `source` played since the swap caught up, captures the next 10 ms of
// `source` into the crossfade buffer and starts the crossfade; or, when the
// new state cannot skip that far or the old one cannot supply the
// crossfade, counts a hard switch and plays on without one.
void begin(PlaybackState& state, PlaybackState& source, RenderHandle& handle);

}  // namespace handover

}  // namespace dravenil::audio

extern "C" {

// The realtime fill entry. `handle` is the address of the transport's
// RenderHandle; `left` and `right` receive `frames` mono samples each.
// Refuses (returns 0, writes nothing) a null handle, a null or misaligned
// buffer, and buffers that overlap; otherwise writes exactly `frames` frames
// to each buffer and returns `frames`. Never unwinds.
std::uint32_t dravenil_rt_fill(std::uint64_t handle, float* left, float* right, std::uint32_t frames) noexcept;
}
