#pragma once

// The per-block levels that cut boundary placement reads.

#include <cstdint>
#include <span>
#include <vector>

namespace dravenil::core::edl {

// One RMS level per consecutive block of `block` samples; the last block
// holds the remainder and is divided by its own length. A slice of length L
// gives ceil(L / block) levels, an empty slice none. A block length of 0 is
// taken as 1.
std::vector<float> block_rms(std::span<const float> samples, std::uint64_t block);

}  // namespace dravenil::core::edl
