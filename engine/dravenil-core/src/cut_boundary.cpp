#include "cut_boundary.h"

#include "edl/block_rms.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dravenil::core::boundary {

namespace {

// A range whose loudest chunk is at or below this (the 32-bit float
// epsilon) is flat: no chunk in it is quieter than another.
constexpr float flat_limit = 1.1920929e-7F;
// A quiet chunk lies in the lowest tenth between the quietest and loudest.
constexpr float quiet_share = 0.1F;
// ... and below 0.7 × (−3.1 dB) the target chunk's level.
constexpr float target_ratio = 0.7F;
// Silent: below 0.05 × (−26 dB) the loudest chunk.
constexpr float silence_ratio = 0.05F;

float largest(const std::vector<float>& values) {
  float best = 0.0F;
  for (float v : values)
    if (v > best) best = v;  // a not-a-number level is passed over
  return best;
}

// The index of the chunk to place the edge in: the qualifying chunk nearest
// to the target's (the earlier on equal distance), else the target's.
std::size_t quiet_chunk(const std::vector<float>& normalised, std::size_t target) {
  float floor = normalised.front();
  float ceiling = 0.0F;
  for (float v : normalised) {
    floor = std::min(floor, v);
    ceiling = std::max(ceiling, v);
  }
  const float threshold = floor + quiet_share * (ceiling - floor);
  const float below = target_ratio * normalised[target];
  std::size_t chosen = target;
  std::size_t best_distance = SIZE_MAX;
  for (std::size_t i = 0; i < normalised.size(); ++i) {
    if (!(normalised[i] <= threshold && normalised[i] < below)) continue;
    std::size_t distance = i > target ? i - target : target - i;
    if (distance < best_distance) {
      best_distance = distance;
      chosen = i;
    }
  }
  return chosen;
}

// The buffer index of the zero crossing nearest `centre` within a chunk on
// either side (never index 0), or min(n, centre) when there is none.
std::uint64_t zero_crossing(const std::vector<float>& samples, std::uint64_t centre, std::uint64_t chunk) {
  const std::uint64_t n = samples.size();
  const std::uint64_t from = std::max<std::uint64_t>(1, centre > chunk ? centre - chunk : 0);
  const std::uint64_t to = std::min(n - 1, centre + chunk);
  std::uint64_t best = std::min(n, centre);
  std::uint64_t best_distance = UINT64_MAX;
  for (std::uint64_t i = from; i < to; ++i) {
    const float before = samples[i - 1];
    const bool crossing = before == 0.0F || ((before < 0.0F) != (samples[i] < 0.0F));
    if (!crossing) continue;
    std::uint64_t distance = i > centre ? i - centre : centre - i;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

}  // namespace

Placed place_boundary(const MixWindow& window, Frames total, Frames target, Frames lo, Frames hi, Frames chunk) {
  const Frames a = std::min(total, lo);
  const Frames b = std::min(total, std::max(lo.saturating_add(Frames{1}), hi));
  const std::uint64_t n = b.saturating_sub(a).value;
  if (n / 2 < chunk.value) return {target, false};  // n < 2 × chunk, without overflow

  const std::vector<float> samples = window.sum_between(a, b);
  const std::vector<float> rms = edl::block_rms(samples, chunk.value);
  const float peak = largest(rms);
  std::vector<float> normalised(rms.size(), 0.0F);
  if (peak > flat_limit) {
    for (std::size_t i = 0; i < rms.size(); ++i) normalised[i] = rms[i] / peak;
  }

  const std::size_t target_chunk =
      static_cast<std::size_t>(std::min<std::uint64_t>(target.saturating_sub(lo).value / chunk.value, rms.size() - 1));
  const std::size_t chosen = quiet_chunk(normalised, target_chunk);
  const std::uint64_t centre = chosen * chunk.value + chunk.value / 2;
  const std::uint64_t index = zero_crossing(samples, centre, chunk.value);
  return {lo.saturating_add(Frames{index}), rms[chosen] < silence_ratio * peak};
}

bool is_silent_at(const MixWindow& window, Frames total, Frames frame, SilenceProbe probe) {
  const Frames ref_from = std::min(total, frame.saturating_sub(probe.reach));
  const Frames ref_to = std::min(total, frame.saturating_add(probe.reach));
  float threshold = 0.0F;
  if (ref_from < ref_to) {
    threshold = silence_ratio * largest(edl::block_rms(window.sum_between(ref_from, ref_to), probe.probe.value));
  }

  const Frames from = std::min(total, frame.saturating_sub(Frames{probe.probe.value / 2}));
  const Frames to = std::min(total, from.saturating_add(probe.probe));
  float level = 0.0F;
  if (from < to) {
    std::vector<float> samples = window.sum_between(from, to);
    level = edl::block_rms(samples, samples.size()).front();
  }
  return level < threshold;
}

}  // namespace dravenil::core::boundary
