#pragma once

// The list steps of the seam flux measure: the magnitudes of one analysis
// frame's spectrum and the baseline that the flux at a seam is compared with.
// The measure itself (window, FFT, flux per hop, peak and ratio) builds on
// these.

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace dravenil::core::edl {

// The magnitudes of bins 0 .. fft_length/2 − 1 of a spectrum (fewer when the
// spectrum holds fewer bins), in bin order. Each is the hypotenuse of the
// bin's real and imaginary parts, so large components cannot overflow.
std::vector<float> spectrum_magnitudes(std::span<const std::complex<float>> spectrum, std::size_t fft_length);

// The hypotenuse of one bin, as the C library's hypotf gives it: finite parts
// are squared and summed in double, where neither step can overflow or round
// before the one square root; an infinite part makes it infinite. Inline, so
// a loop over a spectrum vectorises instead of calling out per bin.
inline float bin_magnitude(float re, float im) {
  if (std::isinf(re) || std::isinf(im)) return std::numeric_limits<float>::infinity();
  const auto r = static_cast<double>(re);
  const auto i = static_cast<double>(im);
  return static_cast<float>(std::sqrt(r * r + i * i));
}

// The hypotenuses of `out.size()` bins given as interleaved (real,
// imaginary) pairs, each exactly as bin_magnitude gives it. Two bins share
// one vector square root where the processor has one.
void bin_magnitudes(const float* interleaved, std::span<float> out);

// The flux values at least 3 places away from the seam's index (the seam's
// own value and its two neighbours on each side are left out), sorted
// ascending by the IEEE 754 total order. The median is the element at
// index size/2.
std::vector<float> flux_baseline(std::span<const float> flux, std::size_t seam_index);

// A key whose unsigned order is the IEEE 754 total order of 32-bit floats:
// negative NaNs, −∞, negative numbers, −0, +0, positive numbers, +∞,
// positive NaNs.
std::uint32_t float_total_order_key(float value);

}  // namespace dravenil::core::edl
