#include "dravenil-core/mix_window.h"

#include <algorithm>

namespace dravenil::core {

namespace {

std::vector<float> between(const std::vector<float>& samples, Frames start, Frames from, Frames to) {
  if (to <= from) return {};
  std::vector<float> out(to.value - from.value, 0.0F);
  // The overlap of [from, to) with [start, start + size), in source frames.
  const std::uint64_t window_end = start.saturating_add(Frames{samples.size()}).value;
  const std::uint64_t a = std::max(from.value, start.value);
  const std::uint64_t b = std::min(to.value, window_end);
  for (std::uint64_t f = a; f < b; ++f) out[f - from.value] = samples[f - start.value];
  return out;
}

}  // namespace

MixWindow MixWindow::from_tracks(Frames first, std::uint64_t n, std::span<const std::span<const float>> tracks) {
  MixWindow w{std::vector<float>(n, -0.0F), std::vector<float>(n), first};
  for (std::span<const float> track : tracks) {
    const std::size_t have = std::min<std::size_t>(track.size(), n);
    // Two loops without a branch, so each vectorises; the tail still adds
    // +0.0, which turns a -0.0 sum into +0.0 as one loop over all would.
    for (std::size_t i = 0; i < have; ++i) w.sum[i] += track[i];
    for (std::size_t i = have; i < n; ++i) w.sum[i] += 0.0F;
  }
  const float scale = 1.0F / static_cast<float>(std::max<std::size_t>(tracks.size(), 1));
  for (std::size_t i = 0; i < n; ++i) w.mean[i] = w.sum[i] * scale;
  return w;
}

std::vector<float> MixWindow::sum_between(Frames from, Frames to) const { return between(sum, start, from, to); }

std::vector<float> MixWindow::mean_between(Frames from, Frames to) const { return between(mean, start, from, to); }

}  // namespace dravenil::core
