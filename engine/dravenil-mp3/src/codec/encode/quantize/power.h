#pragma once

// The quantiser's shared tables, built once per process.

#include <array>
#include <cstdint>

namespace dravenil::mp3::codec::encode::quantize::power {

// 2^(0.375·k): the quantiser's factor for scalefactor k.
const std::array<double, 256>& sf_step_lut();
// 2^(−0.5·k): the reconstruction factor for scalefactor k.
const std::array<double, 256>& sf_inv_lut();
// i^(4/3); magnitudes beyond the table are computed the same way.
double requant_magnitude(std::uint32_t magnitude);

}  // namespace dravenil::mp3::codec::encode::quantize::power
