#include "sinc_kernel.h"

#include <cmath>
#include <numbers>

namespace dravenil::audio::detail {

namespace {

double sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

// Four-term Blackman-Harris over n points (periodic form), squared: the square
// buys more stop-band rejection at the price of a wider transition band.
double window_squared(std::size_t x, std::size_t n) {
  const double t = 2.0 * std::numbers::pi * static_cast<double>(x) / static_cast<double>(n);
  const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) - 0.01168 * std::cos(3.0 * t);
  return w * w;
}

// Dot product of `taps` samples with one phase row. Eight independent partial sums
// keep the additions from forming one serial chain, which lets the compiler use
// vector registers; the AVX2 clone (chosen at load time where the processor has
// it) does the same additions in the same order, so its results are identical.
__attribute__((target_clones("avx2", "default"))) float dot(const float* samples, const float* row) {
  float acc[8] = {};
  for (std::size_t i = 0; i < SincKernel::taps; i += 8) {
    for (std::size_t j = 0; j < 8; ++j) acc[j] += samples[i + j] * row[i + j];
  }
  return ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
}

float cubic(float x, const float (&y)[4]) {
  const float a0 = y[1];
  const float a1 = -(1.0f / 3.0f) * y[0] - 0.5f * y[1] + y[2] - (1.0f / 6.0f) * y[3];
  const float a2 = 0.5f * (y[0] + y[2]) - y[1];
  const float a3 = 0.5f * (y[1] - y[2]) + (1.0f / 6.0f) * (y[3] - y[0]);
  return a0 + x * (a1 + x * (a2 + x * a3));
}

}  // namespace

SincKernel::SincKernel(double ratio, float cutoff)
    : table_(taps * phases),
      buffer_(2 * taps + chunk, 0.0f),
      index_(-static_cast<double>(taps / 2)),
      step_(1.0 / ratio) {
  // One long prototype filter sampled `phases` times per input frame; phase p
  // takes every phases-th point, reversed so that a higher phase reads later.
  const std::size_t total = taps * phases;
  std::vector<double> proto(total);
  double sum = 0.0;
  for (std::size_t x = 0; x < total; ++x) {
    const double t = (static_cast<double>(x) - static_cast<double>(total / 2)) * static_cast<double>(cutoff) /
                     static_cast<double>(phases);
    proto[x] = window_squared(x, total) * sinc(t);
    sum += proto[x];
  }
  // Unit gain on average over the phases.
  const double norm = sum / static_cast<double>(phases);
  for (std::size_t p = 0; p < taps; ++p) {
    for (std::size_t n = 0; n < phases; ++n) {
      table_[(phases - n - 1) * taps + p] = static_cast<float>(proto[phases * p + n] / norm);
    }
  }
}

std::size_t SincKernel::process(const float* input, float* out, std::size_t capacity) {
  // Keep the last 2 × taps frames as history, then append the new chunk.
  std::copy(buffer_.begin() + chunk, buffer_.end(), buffer_.begin());
  std::copy(input, input + chunk, buffer_.begin() + 2 * taps);

  // An output frame reads taps + 1 frames after its position, and the position
  // advances by up to ceil(step) before it is used: stop while the whole window
  // of the next frame still lies inside what has arrived.
  const double end = static_cast<double>(chunk) - static_cast<double>(taps + 1) - std::ceil(step_);
  const double oversampling = static_cast<double>(phases);
  const long history = static_cast<long>(2 * taps);
  std::size_t produced = 0;
  while (index_ < end && produced < capacity) {
    index_ += step_;
    const double scaled = index_ * oversampling;
    const double base = std::floor(scaled);
    const float frac = static_cast<float>(scaled - base);
    // The four table points around the position: base − 1 to base + 2, each
    // as (input frame, phase).
    const long first = static_cast<long>(base) - 1;
    float points[4];
    for (long k = 0; k < 4; ++k) {
      const long at = first + k;
      const long frame = at >= 0 ? at / static_cast<long>(phases) : -((-at - 1) / static_cast<long>(phases)) - 1;
      const long ph = at - frame * static_cast<long>(phases);
      points[k] = dot(&buffer_[static_cast<std::size_t>(frame + history)], phase(static_cast<std::size_t>(ph)));
    }
    out[produced++] = cubic(frac, points);
  }
  index_ -= static_cast<double>(chunk);
  return produced;
}

}  // namespace dravenil::audio::detail
