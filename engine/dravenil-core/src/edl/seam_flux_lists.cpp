#include "edl/seam_flux_lists.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dravenil::core::edl {

std::vector<float> spectrum_magnitudes(std::span<const std::complex<float>> spectrum, std::size_t fft_length) {
  std::vector<float> magnitudes(std::min(fft_length / 2, spectrum.size()));
  // A complex float is laid out as its real part followed by its imaginary part.
  bin_magnitudes(reinterpret_cast<const float*>(spectrum.data()), magnitudes);
  return magnitudes;
}

void bin_magnitudes(const float* interleaved, std::span<float> out) {
  std::size_t b = 0;
#if defined(__SSE2__)
  const __m128 magnitude_bits = _mm_castsi128_ps(_mm_set1_epi32(0x7fff'ffff));
  const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
  for (; b + 2 <= out.size(); b += 2) {
    const __m128 parts = _mm_loadu_ps(interleaved + 2 * b);  // r0 i0 r1 i1
    // An infinite part is infinite even beside a NaN, which the square root
    // of the sum would not give: such a pair takes the scalar path.
    if (_mm_movemask_ps(_mm_cmpeq_ps(_mm_and_ps(parts, magnitude_bits), infinity)) != 0) {
      out[b] = bin_magnitude(interleaved[2 * b], interleaved[2 * b + 1]);
      out[b + 1] = bin_magnitude(interleaved[2 * b + 2], interleaved[2 * b + 3]);
      continue;
    }
    const __m128d first = _mm_cvtps_pd(parts);
    const __m128d second = _mm_cvtps_pd(_mm_movehl_ps(parts, parts));
    const __m128d first_squares = _mm_mul_pd(first, first);
    const __m128d second_squares = _mm_mul_pd(second, second);
    // Squares of floats are exact in double, so the one rounding of each sum
    // is that of the scalar path.
    const __m128d sums =
        _mm_add_pd(_mm_unpacklo_pd(first_squares, second_squares), _mm_unpackhi_pd(first_squares, second_squares));
    _mm_storel_pi(reinterpret_cast<__m64*>(out.data() + b), _mm_cvtpd_ps(_mm_sqrt_pd(sums)));
  }
#endif
  for (; b < out.size(); ++b) out[b] = bin_magnitude(interleaved[2 * b], interleaved[2 * b + 1]);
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
