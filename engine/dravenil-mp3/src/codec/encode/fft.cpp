#include "dravenil-mp3/codec/encode/fft.h"

#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

namespace dravenil::mp3::codec::encode::fft {

Twiddles Twiddles::build(std::size_t n) {
  Twiddles t;
  t.n = n;
  if (n < 2) return t;
  t.cos.resize(n - 1);
  t.sin.resize(n - 1);
  for (std::size_t c = 2; c <= n; c *= 2) {
    const float angle = -2.0f * std::numbers::pi_v<float> / static_cast<float>(c);
    const float step_cos = std::cos(angle);
    const float step_sin = std::sin(angle);
    float re = 1.0f;
    float im = 0.0f;
    for (std::size_t k = c / 2 - 1; k <= c - 2; ++k) {
      t.cos[k] = re;
      t.sin[k] = im;
      const float next_re = step_cos * re - step_sin * im;
      const float next_im = step_sin * re + step_cos * im;
      re = next_re;
      im = next_im;
    }
  }
  return t;
}

const Twiddles& twiddles_for(std::size_t n) {
  thread_local Twiddles cache;
  if (cache.n != n) cache = Twiddles::build(n);
  return cache;
}

void fft(std::span<float> re, std::span<float> im) {
  const std::size_t n = re.size();
  if (n < 2) return;
  const Twiddles& w = twiddles_for(n);
  for (std::size_t e = 2; e <= n; e *= 2) {
    const std::size_t f = e / 2;
    for (std::size_t o = 0; o < n; o += e) {
      for (std::size_t v = 0; v < f; ++v) {
        const float wr = w.cos[f - 1 + v];
        const float wi = w.sin[f - 1 + v];
        const float xr = re[o + f + v];
        const float xi = im[o + f + v];
        const float tr = wr * xr - wi * xi;
        const float ti = wr * xi + wi * xr;
        re[o + f + v] = re[o + v] - tr;
        im[o + f + v] = im[o + v] - ti;
        re[o + v] += tr;
        im[o + v] += ti;
      }
    }
  }
}

void bit_reverse(std::span<float> values) {
  const std::size_t n = values.size();
  if (n < 2) return;
  const int bits = std::countr_zero(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
    if (r > i) std::swap(values[i], values[r]);
  }
}

}  // namespace dravenil::mp3::codec::encode::fft
