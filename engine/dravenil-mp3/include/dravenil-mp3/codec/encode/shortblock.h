#pragma once

// Quantisation of short-block granules: a bisection finds the global gain
// with no scalefactors, then the slack of the budget goes to per-window
// scalefactors of the 12 short bands, always to the band and window whose
// noise is largest relative to its allowed noise, for up to 36 steps. The
// model's thresholds are for long bands; a short band is allowed the smallest
// threshold of the long bands it overlaps.

#include <array>
#include <cstdint>
#include <span>

#include "dravenil-mp3/codec/encode/quantize.h"

namespace dravenil::mp3::codec::encode::shortblock {

// xr is in bitstream order: band after band, each band's three windows in turn.
quantize::QuantizedGranule quantize_short_slack(const header::FrameHeader& header, quantize::Spectrum xr,
                                                std::uint64_t budget, const psychoacoustic::PsyResult& psy,
                                                float psy_energy);

// Reorders short-block MDCT output (line j of window w at 3j + w) into
// bitstream order: short band k's window w takes positions
// 3·S[k] + w·(S[k+1] − S[k]) onwards.
std::array<float, 576> to_bitstream_order(std::span<const float, 576> lines, std::uint32_t sample_rate);

}  // namespace dravenil::mp3::codec::encode::shortblock
