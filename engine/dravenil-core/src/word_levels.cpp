#include "dravenil-core/word_levels.h"

#include "dravenil-core/silence_window.h"

#include "dravenil-core/saturating.h"

#include <algorithm>

namespace dravenil::core {

namespace {

// Quiet stretches shorter than this many frames (60 ms) are left on the word.
constexpr std::uint64_t min_trim_frames = 6;

}  // namespace

std::optional<float> speech_level(const FrameGrid& grid, const FrameRms& levels, std::span<const SampleSpan> spans) {
  if (spans.empty()) return std::nullopt;
  float best = 0.0F;
  for (SampleSpan span : spans) {
    float v = levels.loudest(grid.frames_of(span));
    if (v > best) best = v;
  }
  return best;
}

TrimOutcome trim_word(const FrameGrid& grid, const FrameRms& levels, WordEdges& word) {
  using Kind = TrimOutcome::Kind;
  if (word.start >= std::min(grid.total, word.end)) {
    word.untrimmed = true;
    return {Kind::untrimmed, {}};
  }
  const FrameRange range = grid.frames_of({word.start, word.end});
  const std::uint64_t f = range.start;
  const std::uint64_t g = range.end;
  const auto held = [&](std::uint64_t k) { return k >= levels.first && k < levels.end(); };

  if (f < levels.first || g > levels.end()) {
    std::uint64_t from = f < levels.first ? f : std::max(f, levels.end());
    std::uint64_t top = g - 1;
    while (top > from && held(top)) --top;
    return {Kind::needs_levels, grid.span({from, top + 1})};
  }

  float peak = 0.0F;
  for (std::uint64_t k = f; k < g; ++k) peak = std::max(peak, levels.at(k));
  const float threshold = silence_threshold(peak);

  std::uint64_t lead = 0;
  while (f + lead < g && levels.at(f + lead) < threshold) ++lead;
  if (lead == g - f) {
    word.untrimmed = true;
    return {Kind::untrimmed, {}};
  }
  std::uint64_t tail = 0;
  while (tail < g - f && levels.at(g - 1 - tail) < threshold) ++tail;

  std::uint64_t start =
      lead >= min_trim_frames ? std::min(grid.total, sat_mul(f + lead, grid.frame_length)) : word.start;
  std::uint64_t end = tail >= min_trim_frames ? std::min(grid.total, sat_mul(g - tail, grid.frame_length)) : word.end;
  if (end <= start) {
    word.untrimmed = true;
    return {Kind::untrimmed, {}};
  }
  if (start == word.start && end == word.end) return {Kind::unchanged, {}};
  word.start = start;
  word.end = end;
  return {Kind::trimmed, {}};
}

}  // namespace dravenil::core
