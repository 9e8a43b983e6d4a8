#pragma once

// The encoder's psychoacoustic model. Per granule and channel it measures the
// energy of the 22 long scalefactor bands in a Hann-windowed 1024-point FFT,
// spreads it over the Bark scale, lowers it by a fixed 3 dB and floors it by
// an absolute threshold placed 30 dB under the block's mean bin power: the
// allowed noise per band. No tonality estimate, no prediction.
//
// A separate detector of sudden block-energy rises decides window switching.

#include <array>
#include <cstddef>
#include <cstdint>

namespace dravenil::mp3::codec::encode::psychoacoustic {

struct PsyResult {
  // Allowed noise energy of long band i (band 21 has no scalefactor), in
  // the units of the band energies.
  std::array<float, 22> thresholds{};
  float pe = 0;      // perceptual entropy
  float energy = 0;  // total band energy
};

// One per sample rate: 48000 Hz has its own, every other rate uses 44100 Hz.
struct BandModel {
  std::array<std::size_t, 22> lo{};                // first FFT bin of band i
  std::array<std::size_t, 22> hi{};                // bin after the last (≤ 513)
  std::array<std::array<float, 22>, 22> spread{};  // [to band i][from band j]
  std::array<float, 22> ath{};

  static BandModel make(std::uint32_t sample_rate);
  // The process-wide model for the rate, built once on first use.
  static const BandModel& for_rate(std::uint32_t sample_rate);
};

// The periodic 1024-point Hann window, in float32.
const std::array<float, 1024>& hann();
// 10^(−3/10): the fixed signal-to-mask offset.
float smr_linear();

// Analyses the block that starts at `samples`; `count` samples are available
// (up to 1024 are read, the rest is taken as zero).
PsyResult analyze(const float* samples, std::size_t count, std::uint32_t sample_rate);

// True when the first min(count, 576) samples hold an attack: one of eight
// sub-blocks with a mean square above ten times the running reference.
bool detect_attack(const float* samples, std::size_t count);

}  // namespace dravenil::mp3::codec::encode::psychoacoustic
