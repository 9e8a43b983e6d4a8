#pragma once

// The seam flux: how much a rendered join stands out from its surroundings.
// It follows the short-time spectrum across the join and divides the spectral
// rise at the seam by the median rise in the half second on either side; the
// lower the ratio, the less the seam is heard.

#include "dravenil-core/units.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct kiss_fftr_state;

namespace dravenil::core {

class SeamFlux {
 public:
  // The measure for `rate`: a 16 ms analysis frame (a power of two, at
  // least 64 points) with a periodic Hann window, hopping a quarter frame,
  // over half a second each side of the seam. The FFT plan and the window
  // are made once here and shared by every copy. The input is real, so a
  // real FFT gives the bins the measure reads at half the cost of a
  // complex one.
  static SeamFlux make(SampleRate rate);

  // The spectral rise at `seam` (an index into `samples`) over the median
  // rise around it: 0.0 or more, +∞ when the surroundings are flat and the
  // seam is not. Too little audio for 8 flux values gives 0.0, no evidence
  // of a bad seam.
  float ratio(std::span<const float> samples, std::uint64_t seam) const;

  // `ratio` of several renders of one neighbourhood that differ only near
  // the seam (the candidate fades of one cut), in the order given. An
  // analysis frame whose samples are bit-for-bit those of the first render
  // is transformed once, so each further candidate costs only the frames
  // its fade touches.
  std::vector<float> ratios(std::span<const std::span<const float>> renders, std::uint64_t seam) const;

  std::uint64_t fft_length() const { return fft_length_; }
  std::uint64_t hop() const { return hop_; }
  std::uint64_t span() const { return span_; }
  const std::vector<float>& window() const { return window_; }

 private:
  SeamFlux() = default;

  std::vector<float> window_;
  std::shared_ptr<kiss_fftr_state> fft_;
  std::uint64_t fft_length_ = 0;
  std::uint64_t hop_ = 0;
  std::uint64_t span_ = 0;
};

}  // namespace dravenil::core
