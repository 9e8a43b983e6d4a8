#include "dravenil-core/silence_window.h"

#include <algorithm>

namespace dravenil::core {

SilenceWindow SilenceWindow::make(const FrameGrid& grid, std::uint64_t first_sample, std::uint64_t n,
                                  std::span<const std::span<const float>> sources) {
  std::vector<float> sum(n, 0.0F);
  std::vector<float> padded(n);
  SilenceWindow out;
  out.tracks.reserve(sources.size());
  for (std::span<const float> source : sources) {
    std::size_t have = std::min<std::size_t>(source.size(), n);
    std::copy_n(source.begin(), have, padded.begin());
    std::fill(padded.begin() + static_cast<std::ptrdiff_t>(have), padded.end(), 0.0F);
    for (std::size_t i = 0; i < n; ++i) sum[i] += padded[i];
    out.tracks.push_back(frame_rms(grid, first_sample, padded));
  }
  out.mix = frame_rms(grid, first_sample, sum);
  return out;
}

References References::make(std::span<const float> measured, std::span<const TrackLevel> tracks, float default_level) {
  References out;
  out.mix = default_level;
  out.levels.reserve(measured.size());
  for (std::size_t i = 0; i < measured.size(); ++i) {
    if (i >= tracks.size()) {
      out.levels.push_back(default_level);
    } else if (tracks[i].measured) {
      out.levels.push_back(measured[i]);
    } else {
      out.levels.push_back(tracks[i].level.value_or(default_level));
    }
  }
  return out;
}

float silence_threshold(float reference) { return std::max(0.05F * reference, 0.001F); }

bool is_silent_frame(const SilenceWindow& window, const References& references, std::uint64_t frame) {
  if (!(window.mix.at(frame) < silence_threshold(references.mix))) return false;
  for (std::size_t i = 0; i < window.tracks.size(); ++i) {
    float reference = i < references.levels.size() ? references.levels[i] : references.mix;
    if (!(window.tracks[i].at(frame) < silence_threshold(reference))) return false;
  }
  return true;
}

}  // namespace dravenil::core
