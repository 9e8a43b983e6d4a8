#include <immintrin.h>

#include "sinc_points.h"

namespace dravenil::audio::detail {

namespace {

constexpr unsigned avx512_taps = 256;

#define DRAVENIL_AVX512 __attribute__((target("avx512f")))

// Eight samples in both halves. (The zero-masked forms with every lane kept
// stand in for the plain ones, whose undefined pass-through operand g++ 12
// reports as uninitialized.)
DRAVENIL_AVX512 __m512 avx512_both(const float* samples) {
  return _mm512_castpd_ps(_mm512_maskz_broadcast_f64x4(0xff, _mm256_castps_pd(_mm256_loadu_ps(samples))));
}

DRAVENIL_AVX512 __m256 avx512_low(__m512 v) {
  return _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xf, _mm512_castps_pd(v), 0));
}
DRAVENIL_AVX512 __m256 avx512_high(__m512 v) {
  return _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xf, _mm512_castps_pd(v), 1));
}

// As in the AVX2 path: per accumulator, ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)).
DRAVENIL_AVX512 __m128 avx512_reduce(__m256 a0, __m256 a1, __m256 a2, __m256 a3) {
  const __m256 pairs = _mm256_hadd_ps(_mm256_hadd_ps(a0, a1), _mm256_hadd_ps(a2, a3));
  return _mm_add_ps(_mm256_castps256_ps128(pairs), _mm256_extractf128_ps(pairs, 1));
}

// Points 0 and 1 share one accumulator (partial sums of point 0 in the low half,
// of point 1 in the high half), as do points 2 and 3.
DRAVENIL_AVX512 void avx512_store(__m512 p01, __m512 p23, float* points) {
  _mm_storeu_ps(points, avx512_reduce(avx512_low(p01), avx512_high(p01), avx512_low(p23), avx512_high(p23)));
}

// `n` frames at once over one group's rows, so that the 2 × n accumulator
// chains keep both adders busy.
template <std::size_t n>
DRAVENIL_AVX512 void avx512_frames(const float* buffer, const float* r01, const float* r23, const SincPlace* places,
                                   float* points) {
  __m512 p01[n];
  __m512 p23[n];
  for (std::size_t f = 0; f < n; ++f) p01[f] = p23[f] = _mm512_setzero_ps();
  for (unsigned i = 0; i < avx512_taps; i += 8) {
    const __m512 q01 = _mm512_loadu_ps(r01 + 2 * i);
    const __m512 q23 = _mm512_loadu_ps(r23 + 2 * i);
    for (std::size_t f = 0; f < n; ++f) {
      const __m512 s = avx512_both(buffer + places[f].frame + i);
      p01[f] = _mm512_add_ps(p01[f], _mm512_mul_ps(s, q01));
      p23[f] = _mm512_add_ps(p23[f], _mm512_mul_ps(s, q23));
    }
  }
  for (std::size_t f = 0; f < n; ++f) avx512_store(p01[f], p23[f], points + 4 * f);
}

}  // namespace

// Several frames at a time, which share their rows: each pair row holds eight
// taps of phase p and then eight of phase p + 1, so one multiply serves two
// points of one frame. First phases past 252 cross into the next input frame
// and go to the AVX2 path.
DRAVENIL_AVX512 void sinc_points_avx512(const float* buffer, const float* table, unsigned first_phase,
                                        std::span<const SincPlace> places, float* points) {
  if (first_phase > 252) {
    sinc_points_avx2(buffer, table, first_phase, places, points);
    return;
  }
  const float* r01 = table + std::size_t{256} * avx512_taps + first_phase * 2 * avx512_taps;
  const float* r23 = r01 + 2 * 2 * avx512_taps;
  std::size_t p = 0;
  for (; p + 4 <= places.size(); p += 4) avx512_frames<4>(buffer, r01, r23, &places[p], points + 4 * p);
  switch (places.size() - p) {
    case 3:
      avx512_frames<3>(buffer, r01, r23, &places[p], points + 4 * p);
      break;
    case 2:
      avx512_frames<2>(buffer, r01, r23, &places[p], points + 4 * p);
      break;
    case 1:
      avx512_frames<1>(buffer, r01, r23, &places[p], points + 4 * p);
      break;
    default:
      break;
  }
}

#undef DRAVENIL_AVX512

}  // namespace dravenil::audio::detail
