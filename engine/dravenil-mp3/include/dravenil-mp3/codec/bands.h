#pragma once

// Scalefactor band boundaries of ISO/IEC 11172-3 Table B.8 in spectral lines.
// 48000 Hz has its own set; every other rate uses the 44100 Hz set.

#include <array>
#include <cstdint>

namespace dravenil::mp3::codec::bands {

// 22 long bands: 23 boundaries from 0 to 576.
const std::array<std::uint16_t, 23>& long_bounds(std::uint32_t sample_rate);
// 13 short bands per window: 14 boundaries from 0 to 192.
const std::array<std::uint16_t, 14>& short_bounds(std::uint32_t sample_rate);

}  // namespace dravenil::mp3::codec::bands
