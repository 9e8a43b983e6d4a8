#include "dravenil-audio/true_peak.h"

#include <cmath>
#include <numbers>

namespace dravenil::audio {

namespace {

// The modified Bessel function of the first kind, order 0, by its power series:
// terms (z/2)^(2k) / (k!)^2 are added while the last one added still counts
// against the sum (above 2^−52 of it), at most 63 after the first.
double bessel_i0(double z) {
  const double half = z / 2.0;
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k <= 63; ++k) {
    const double factor = half / k;
    term *= factor * factor;
    sum += term;
    if (!(term > sum * 0x1p-52)) break;
  }
  return sum;
}

constexpr double phases[3] = {0.25, 0.5, 0.75};
constexpr double beta = 7.0;
constexpr double half_width = 8.5;

// A NaN candidate never wins over a number.
float larger(float best, float candidate) { return (candidate > best || best != best) ? candidate : best; }

}  // namespace

Detector::Taps Detector::prototype_taps() {
  Taps taps{};
  const double i0_beta = bessel_i0(beta);
  for (std::size_t p = 0; p < 3; ++p) {
    for (std::size_t i = 0; i < 16; ++i) {
      const double x = static_cast<double>(i) - 7.0 - phases[p];
      const double a = x / half_width;
      if (std::abs(a) >= 1.0) continue;
      const double window = bessel_i0(beta * std::sqrt(1.0 - a * a)) / i0_beta;
      const double px = std::numbers::pi * x;
      taps[p][i] = x == 0.0 ? window : window * std::sin(px) / px;
    }
  }
  return taps;
}

Detector::Taps Detector::fractional_taps() {
  Taps taps = prototype_taps();
  for (auto& phase : taps) {
    double sum = 0.0;
    for (double t : phase) sum += t;
    for (double& t : phase) t /= sum;
  }
  return taps;
}

Detector::Detector() {
  const Taps taps = fractional_taps();
  for (std::size_t i = 0; i < 16; ++i) {
    phase_quarter_[i] = static_cast<float>(taps[0][i]);
    phase_half_[i] = static_cast<float>(taps[1][i]);
    phase_three_quarters_[i] = static_cast<float>(taps[2][i]);
  }
}

float Detector::push(float sample) {
  history_[position_] = sample;
  history_[position_ + 16] = sample;
  const std::uint64_t start = (position_ + 1) % 16;
  const float* window = &history_[start];  // oldest first; window[15] is `sample`
  float quarter = 0.0f;
  float half = 0.0f;
  float three_quarters = 0.0f;
  for (std::size_t i = 0; i < 16; ++i) {
    quarter += phase_quarter_[i] * window[i];
    half += phase_half_[i] * window[i];
    three_quarters += phase_three_quarters_[i] * window[i];
  }
  position_ = start;
  float best = std::abs(window[7]);
  best = larger(best, std::abs(quarter));
  best = larger(best, std::abs(half));
  best = larger(best, std::abs(three_quarters));
  return best;
}

}  // namespace dravenil::audio
