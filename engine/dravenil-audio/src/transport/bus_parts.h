#pragma once

// Steps of the realtime block shared by the bus and the handover capture.

#include <cstdint>

namespace dravenil::audio {

struct Handover;
struct PreviewCell;

namespace bus {

// Runs `count` samples through the preview limiter in place, counting them
// as pushed and applying the armed fade-in; silence when the limiter has
// finished or cannot take a block this long.
void limit(PreviewCell& cell, float* samples, std::uint64_t count);

// Blends `count` output samples out of the crossfade buffer from `position`
// (advanced): out = (position / L) × (out − old) + old, the first sample
// already one step towards the new output; samples past the crossfade pass
// unchanged.
void crossfade_tail(const Handover& handover, std::uint32_t& position, float* out, std::uint64_t count);

}  // namespace bus

}  // namespace dravenil::audio
