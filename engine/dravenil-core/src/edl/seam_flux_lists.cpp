#include "edl/seam_flux_lists.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace dravenil::core::edl {

std::vector<float> spectrum_magnitudes(std::span<const std::complex<float>> spectrum, std::size_t fft_length) {
  const std::size_t bins = std::min(fft_length / 2, spectrum.size());
  std::vector<float> magnitudes;
  magnitudes.reserve(bins);
  for (std::size_t i = 0; i < bins; ++i) magnitudes.push_back(bin_magnitude(spectrum[i].real(), spectrum[i].imag()));
  return magnitudes;
}

std::uint32_t float_total_order_key(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  // Negative values count down as their magnitude grows, so their bits are
  // inverted; positive values are lifted above all of them.
  return (bits & 0x8000'0000U) != 0 ? ~bits : bits | 0x8000'0000U;
}

std::vector<float> flux_baseline(std::span<const float> flux, std::size_t seam_index) {
  std::vector<float> baseline;
  baseline.reserve(flux.size());
  for (std::size_t i = 0; i < flux.size(); ++i) {
    const std::size_t distance = i > seam_index ? i - seam_index : seam_index - i;
    if (distance >= 3) baseline.push_back(flux[i]);
  }
  std::ranges::stable_sort(baseline, {}, float_total_order_key);
  return baseline;
}

}  // namespace dravenil::core::edl
