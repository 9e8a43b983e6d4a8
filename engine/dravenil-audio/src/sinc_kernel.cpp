#include "sinc_kernel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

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

float cubic(float x, const float* y) {
  const float a0 = y[1];
  const float a1 = -(1.0f / 3.0f) * y[0] - 0.5f * y[1] + y[2] - (1.0f / 6.0f) * y[3];
  const float a2 = 0.5f * (y[0] + y[2]) - y[1];
  const float a3 = 0.5f * (y[1] - y[2]) + (1.0f / 6.0f) * (y[3] - y[0]);
  return a0 + x * (a1 + x * (a2 + x * a3));
}

}  // namespace

SincKernel::SincKernel(double ratio, float cutoff) : SincKernel(ratio, cutoff, false) {}

SincKernel::SincKernel(double ratio, float cutoff, bool with_latency)
    : table_(sinc_table_floats),
      buffer_(2 * taps + chunk, 0.0f),
      index_(with_latency ? -static_cast<double>(taps) : -static_cast<double>(taps / 2)),
      step_(1.0 / ratio),
      points_fn_(sinc_points_for(sinc_path())) {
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
  float* pairs = table_.data() + phases * taps;
  for (std::size_t q = 0; q + 1 < phases; ++q) {
    for (std::size_t i = 0; i < taps; i += 8) {
      std::copy_n(phase(q) + i, 8, pairs + 2 * taps * q + 2 * i);
      std::copy_n(phase(q + 1) + i, 8, pairs + 2 * taps * q + 2 * i + 8);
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
  if (placed_.size() < capacity) {
    placed_.resize(capacity);
    fracs_.resize(capacity);
    first_phases_.resize(capacity);
    grouped_.resize(capacity);
    points_.resize(4 * capacity);
  }
  // Locals, so that the stores below cannot make the compiler reload them.
  SincPlace* placed = placed_.data();
  float* fracs = fracs_.data();
  std::uint8_t* first_phases = first_phases_.data();
  std::uint32_t* counts = group_start_.data() + 1;
  group_start_.fill(0);
  double index = index_;
  const double step = step_;
  std::size_t produced = 0;
  while (index < end && produced < capacity) {
    index += step;
    const double scaled = index * oversampling;
    const double base = std::floor(scaled);
    // The four table points around the position run from base − 1 to base + 2,
    // each as (input frame, phase); the first fixes the rest. The shift is a
    // floor division, negative positions included.
    const long first = static_cast<long>(base) - 1;
    const long frame = first >> 8;
    const auto first_phase = static_cast<std::uint8_t>(first & 255);
    static_assert(phases == 256);
    placed[produced] = SincPlace{static_cast<std::uint32_t>(frame + history), static_cast<std::uint32_t>(produced)};
    fracs[produced] = static_cast<float>(scaled - base);
    first_phases[produced] = first_phase;
    ++counts[first_phase];
    ++produced;
  }
  index_ = index - static_cast<double>(chunk);

  // A counting sort by first phase.
  for (std::size_t p = 0; p < phases; ++p) group_start_[p + 1] += group_start_[p];
  std::array<std::uint32_t, phases> next{};
  std::copy(group_start_.begin(), group_start_.end() - 1, next.begin());
  for (std::size_t i = 0; i < produced; ++i) grouped_[next[first_phases[i]]++] = placed[i];

  for (std::size_t p = 0; p < phases; ++p) {
    const std::size_t from = group_start_[p];
    const std::size_t to = group_start_[p + 1];
    if (from == to) continue;
    points_fn_(buffer_.data(), table_.data(), static_cast<unsigned>(p),
               std::span<const SincPlace>(grouped_.data() + from, to - from), points_.data() + 4 * from);
  }
  for (std::size_t i = 0; i < produced; ++i) {
    const SincPlace& place = grouped_[i];
    out[place.slot] = cubic(fracs[place.slot], &points_[4 * i]);
  }
  return produced;
}

}  // namespace dravenil::audio::detail
