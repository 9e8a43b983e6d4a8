#include "transcript/deletion/aligned_filler.h"

#include "dravenil-core/saturating.h"
#include "transcript/deletion/deletion_window.h"
#include "transcript/deletion/plan_input.h"

#include <algorithm>

namespace dravenil::core::aligned_filler {
namespace {

// The level of column `column` of a grid frame; a frame without a row is 0.
FrameLevels<float> level(const FrameCache& cache, std::uint64_t frame, std::size_t column) {
  auto row = cache.row(frame);
  if (!row) return std::unexpected(row.error());
  if (!*row || column >= (*row)->size()) return 0.0F;
  return (**row)[column];
}

}  // namespace

FrameLevels<Side> grow_side(const PlanInput& input, const FrameCache& cache, const Token& token, Frames edge,
                            Frames lower, Frames upper, const References& references, bool left) {
  const Side kept{edge, edge};
  if (!token.track) return kept;
  const auto listed = std::find(input.tracks.begin(), input.tracks.end(), *token.track);
  if (listed == input.tracks.end()) return kept;
  const std::size_t column = 1 + static_cast<std::size_t>(listed - input.tracks.begin());
  const FrameGrid& grid = cache.grid();
  const std::uint64_t f = grid.frame_length;

  // Quiet on the filler's own track: below 5% of its peak (−26 dB), and
  // never above −60 dBFS.
  float threshold = 0.001F;
  const FrameRange own = grid.frames_of({token.start.value, token.end.value});
  if (auto missing = cache.require(token.start.value, token.end.value)) return std::unexpected(*missing);
  if (own.start < own.end) {
    float peak = 0.0F;
    for (std::uint64_t k = own.start; k < own.end; ++k) {
      auto l = level(cache, k, column);
      if (!l) return std::unexpected(l.error());
      peak = std::max(peak, *l);
    }
    threshold = std::max(0.05F * peak, 0.001F);
  }

  const std::uint64_t reach = frames_from_seconds(0.3, input.rate).value;
  const std::uint64_t e = edge.value;
  std::uint64_t candidate = 0;
  if (left) {
    candidate = e == 0 ? 0 : (e - 1) / f * f;
    const std::uint64_t limit = std::max(sat_sub(e, reach), lower.value);
    while (candidate > limit) {
      auto l = level(cache, candidate / f, column);
      if (!l) return std::unexpected(l.error());
      if (*l < threshold) break;
      candidate = sat_sub(candidate, f);
    }
    if (!(candidate > lower.value)) return kept;
  } else {
    candidate = e / f * f;
    const std::uint64_t limit = std::min(sat_add(e, reach), upper.value);
    while (candidate < limit) {
      auto l = level(cache, candidate / f, column);
      if (!l) return std::unexpected(l.error());
      if (*l < threshold) break;
      candidate = sat_add(candidate, f);
    }
    if (!(candidate < upper.value)) return kept;
  }

  const auto silent = [&](std::uint64_t start) { return cache.is_silent(start / f, references); };
  auto quiet = silent(candidate);
  if (!quiet) return std::unexpected(quiet.error());
  if (!*quiet) return kept;

  std::uint64_t from = candidate;
  std::uint64_t to = sat_add(candidate, f);
  while (from >= f && from - f > lower.value) {
    auto s = silent(from - f);
    if (!s) return std::unexpected(s.error());
    if (!*s) break;
    from -= f;
  }
  while (to < upper.value) {
    auto s = silent(to);
    if (!s) return std::unexpected(s.error());
    if (!*s) break;
    to = sat_add(to, f);
  }

  const std::uint64_t half = input.natural_gap.value / 2;
  if (left) return Side{Frames{std::min(sat_add(candidate, f), sat_add(from, half))}, Frames{from}};
  return Side{std::min(upper, Frames{std::max(candidate, sat_sub(to, half))}), std::min(upper, Frames{to})};
}

FrameLevels<Grown> grow(const Table& table, const FrameCache& cache, const Shape& shape, const Token& first,
                        const Token& last, FrameSpan cover, std::optional<FrameSpan> previous,
                        std::optional<FrameSpan> next, Frames lo, Frames hi) {
  const PlanInput& input = *table.input;
  const Frames lower = previous ? std::max(lo, previous->to) : lo;
  const Frames upper = std::min(hi, next ? next->from : input.length);
  const Frames start = std::max(cover.from, lower);
  const Frames end = std::min(cover.to, upper);
  if (!(start < end)) return Grown{start, end, lo, hi};

  auto references = speech_references(table, cache, lexical_extent(shape));
  if (!references) return std::unexpected(references.error());
  auto before = grow_side(input, cache, first, start, lower, upper, *references, true);
  if (!before) return std::unexpected(before.error());
  auto after = grow_side(input, cache, last, end, lower, upper, *references, false);
  if (!after) return std::unexpected(after.error());
  return Grown{std::min(start, before->edge), std::max(end, after->edge),
               std::max(lower, std::min(start, before->bound)), std::min(upper, std::max(end, after->bound))};
}

}  // namespace dravenil::core::aligned_filler
