#pragma once

// Quantisation of long-block granules (block types normal, start and stop)
// within a bit budget, in two phases: a bisection finds the global gain whose
// Huffman cost fits the budget, then the remaining bits are spent raising, one
// step at a time, the scalefactor of the band whose noise is largest relative
// to the noise the psychoacoustic model allows.

#include <array>
#include <cstdint>
#include <span>

#include "dravenil-mp3/codec/frame.h"

namespace dravenil::mp3::codec::header {
struct FrameHeader;
}
namespace dravenil::mp3::codec::encode::psychoacoustic {
struct PsyResult;
}

namespace dravenil::mp3::codec::encode::quantize {

struct QuantizedGranule {
  // Frequency order for long blocks, bitstream order for short blocks.
  std::array<std::int32_t, 576> values{};
  // As select() fills it, with global_gain and scalefac_compress set;
  // part2_3_length is left for the frame assembly.
  frame::GranuleInfo info;
  // Long blocks: band b at byte b (0..20). Short blocks: band k of window w
  // at byte 3k + w (k 0..11).
  std::array<std::uint8_t, 39> scalefactors{};
};

using Spectrum = std::span<const float, 576>;
using Powers = std::span<const double, 576>;  // |xr|^(3/4)
using LongScalefactors = std::array<std::uint8_t, 21>;

// A magnitude above this makes a quantisation unusable (the clamp is 8206).
inline constexpr std::int32_t max_magnitude = 8191;

// |xr|^(3/4) in double, as √(√|xr|·|xr|).
double xr34_of(float xr);
// One line: ⌊step·xr34 − 0.0946 + 0.5⌋ clamped to 0…8206, signed like xr.
std::int32_t quantize_line(double step, double xr34, float xr);
// The global part of the quantiser step, 2^(−0.1875·(gain − 210)).
double gain_step(std::int32_t gain);
// The global part of the reconstruction, 2^((gain − 210)/4).
double gain_scale(std::int32_t gain);
// True when a magnitude passes max_magnitude.
bool exceeds_limit(std::span<const std::int32_t> values);
// Σ(xr − xr')² over lines [begin, end), reconstructing with `scale`·|v|^(4/3).
float span_noise(Spectrum xr, std::span<const std::int32_t, 576> values, double scale, std::size_t begin,
                 std::size_t end);

QuantizedGranule loops(const header::FrameHeader& header, Spectrum xr, const psychoacoustic::PsyResult& psy,
                       std::uint64_t budget, frame::BlockType block_type);

// Quantises every line of the 22 long bands (band 21 with scalefactor 0).
void quantize_into(const header::FrameHeader& header, Spectrum xr, Powers xr34, std::int32_t gain,
                   const LongScalefactors& scalefactors, std::span<std::int32_t, 576> out);

// Noise energy Σ(xr − xr')² of long bands 0..20.
std::array<float, 21> band_noise(const header::FrameHeader& header, Spectrum xr,
                                 std::span<const std::int32_t, 576> values, std::int32_t gain,
                                 const LongScalefactors& scalefactors);
// The same for one band (0..21) with the given scalefactor.
float band_noise_one(const header::FrameHeader& header, Spectrum xr, std::span<const std::int32_t, 576> values,
                     std::int32_t gain, std::uint8_t scalefactor, unsigned band);

struct Compress {
  std::uint16_t index = 0;
  std::uint32_t part2_bits = 0;
};
// The first scalefac_compress (in index order, not the cheapest) whose
// widths hold the largest scalefactors of bands 0..10 and 11..20.
Compress choose_compress(const LongScalefactors& scalefactors);

}  // namespace dravenil::mp3::codec::encode::quantize
