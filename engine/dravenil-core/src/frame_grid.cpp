#include "dravenil-core/frame_grid.h"

#include "dravenil-core/saturating.h"

#include <algorithm>
#include <cmath>

namespace dravenil::core {

FrameGrid FrameGrid::make(SampleRate rate, std::uint64_t total) {
  std::uint64_t length = frames_from_seconds(0.01, rate).value;
  return FrameGrid{std::max<std::uint64_t>(length, 1), total};
}

SampleSpan FrameGrid::span(FrameRange frames) const {
  return {std::min(total, sat_mul(frames.start, frame_length)), std::min(total, sat_mul(frames.end, frame_length))};
}

FrameRange FrameGrid::frames_of(SampleSpan samples) const {
  std::uint64_t end = std::min(samples.end, total);
  if (samples.start >= end) return {};
  return {samples.start / frame_length, end / frame_length + (end % frame_length != 0 ? 1 : 0)};
}

SampleSpan FrameGrid::read_span(SampleSpan samples) const {
  std::uint64_t end = std::min(samples.end, total);
  if (samples.start >= end) return {};
  std::uint64_t down = samples.start - samples.start % frame_length;
  std::uint64_t rest = end % frame_length;
  std::uint64_t up = rest == 0 ? end : sat_add(end, frame_length - rest);
  return {std::min(down, total), std::min(up, total)};
}

float FrameRms::at(std::uint64_t frame) const {
  if (frame < first || frame - first >= values.size()) return 0.0F;
  return values[frame - first];
}

float FrameRms::loudest(FrameRange frames) const {
  // Frames outside the run read 0.0, which never beats the starting value.
  std::uint64_t a = std::max(frames.start, first);
  std::uint64_t b = std::min(frames.end, end());
  float best = 0.0F;
  for (std::uint64_t k = a; k < b; ++k) {
    float v = values[k - first];
    if (v > best) best = v;
  }
  return best;
}

FrameRms frame_rms(const FrameGrid& grid, std::uint64_t first_sample, std::span<const float> samples) {
  const std::uint64_t length = grid.frame_length;
  const std::uint64_t first = first_sample / length + (first_sample % length != 0 ? 1 : 0);
  const std::uint64_t limit = sat_add(first_sample, samples.size());
  FrameRms out{{}, first};
  for (std::uint64_t k = first;; ++k) {
    std::uint64_t start = sat_mul(k, length);
    std::uint64_t end = std::min(grid.total, sat_mul(sat_add(k, 1), length));
    if (start >= end || end > limit) break;
    double sum = 0.0;
    for (std::uint64_t i = start; i < end; ++i) {
      double x = samples[i - first_sample];
      sum += x * x;
    }
    out.values.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(end - start))));
  }
  return out;
}

}  // namespace dravenil::core
