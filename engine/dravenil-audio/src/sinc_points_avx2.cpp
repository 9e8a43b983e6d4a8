#include <immintrin.h>

#include <cstddef>

#include "sinc_points.h"

namespace dravenil::audio::detail {

namespace {

constexpr unsigned avx2_taps = 256;

#define DRAVENIL_AVX2 __attribute__((target("avx2")))

// The four sums of one frame's points: each accumulator holds a point's eight
// partial sums; two rounds of pairwise adds across lanes and one add of the
// halves give ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)) for each.
DRAVENIL_AVX2 void avx2_store(__m256 a0, __m256 a1, __m256 a2, __m256 a3, float* points) {
  const __m256 pairs = _mm256_hadd_ps(_mm256_hadd_ps(a0, a1), _mm256_hadd_ps(a2, a3));
  _mm_storeu_ps(points, _mm_add_ps(_mm256_castps256_ps128(pairs), _mm256_extractf128_ps(pairs, 1)));
}

// `n` frames at once over one group's rows, so that the 4 × n accumulator
// chains keep both adders busy. Unless the group crosses into the next input
// frame, all four points of a frame read the same samples.
template <std::size_t n, bool crossing>
DRAVENIL_AVX2 void avx2_frames(const float* buffer, const float* const* row, const unsigned* shift,
                               const SincPlace* places, float* points) {
  __m256 acc[n][4];
  for (std::size_t f = 0; f < n; ++f) {
    for (std::size_t k = 0; k < 4; ++k) acc[f][k] = _mm256_setzero_ps();
  }
  for (unsigned i = 0; i < avx2_taps; i += 8) {
    __m256 r[4];
    for (std::size_t k = 0; k < 4; ++k) r[k] = _mm256_loadu_ps(row[k] + i);
    for (std::size_t f = 0; f < n; ++f) {
      const float* samples = buffer + places[f].frame + i;
      if constexpr (crossing) {
        for (std::size_t k = 0; k < 4; ++k) {
          acc[f][k] = _mm256_add_ps(acc[f][k], _mm256_mul_ps(_mm256_loadu_ps(samples + shift[k]), r[k]));
        }
      } else {
        const __m256 s = _mm256_loadu_ps(samples);
        for (std::size_t k = 0; k < 4; ++k) acc[f][k] = _mm256_add_ps(acc[f][k], _mm256_mul_ps(s, r[k]));
      }
    }
  }
  for (std::size_t f = 0; f < n; ++f) avx2_store(acc[f][0], acc[f][1], acc[f][2], acc[f][3], points + 4 * f);
}

template <bool crossing>
DRAVENIL_AVX2 void avx2_group(const float* buffer, const float* const* row, const unsigned* shift,
                              std::span<const SincPlace> places, float* points) {
  std::size_t p = 0;
  for (; p + 2 <= places.size(); p += 2) {
    avx2_frames<2, crossing>(buffer, row, shift, &places[p], points + 4 * p);
  }
  if (p < places.size()) avx2_frames<1, crossing>(buffer, row, shift, &places[p], points + 4 * p);
}

}  // namespace

DRAVENIL_AVX2 void sinc_points_avx2(const float* buffer, const float* table, unsigned first_phase,
                                    std::span<const SincPlace> places, float* points) {
  const float* row[4];
  unsigned shift[4];
  for (unsigned k = 0; k < 4; ++k) {
    row[k] = table + ((first_phase + k) & 255u) * avx2_taps;
    shift[k] = (first_phase + k) >> 8;
  }
  if (first_phase > 252) {
    avx2_group<true>(buffer, row, shift, places, points);
  } else {
    avx2_group<false>(buffer, row, shift, places, points);
  }
}

#undef DRAVENIL_AVX2

}  // namespace dravenil::audio::detail
