#pragma once

// The identity of a lane layout: the BLAKE3 digest of the span count and then
// each span's start, end, fade-in and fade-out, all unsigned 64-bit
// little-endian (8 + 32 × n bytes).

#include <span>

#include "dravenil-core/content_hash.h"
#include "dravenil-core/lane.h"

namespace dravenil::studio::lanes {

core::ContentHash spans_digest(std::span<const core::LaneSpan> spans);

}  // namespace dravenil::studio::lanes
