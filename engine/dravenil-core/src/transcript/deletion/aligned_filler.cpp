#include "transcript/deletion/aligned_filler.h"

#include "dravenil-core/saturating.h"
#include "dravenil-core/transcript/deletion/plan_input.h"
#include "dravenil-core/try.h"
#include "transcript/deletion/deletion_window.h"

#include <algorithm>

namespace dravenil::core::transcript::deletion::aligned_filler {
namespace {

// The level of column `column` of a row; a column past the row is 0.
float level_in(std::span<const float> row, std::size_t column) { return column < row.size() ? row[column] : 0.0F; }

// The level of column `column` of a grid frame; a frame without a row is 0.
FrameLevels<float> level(const FrameCache& cache, std::uint64_t frame, std::size_t column) {
  const auto row = DRAVENIL_TRY(cache.row(frame));
  if (!row) return 0.0F;
  return level_in(*row, column);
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
    const FrameRows rows = DRAVENIL_TRY(cache.rows(own));
    for (const std::span<const float> row : rows) peak = std::max(peak, level_in(row, column));
    threshold = std::max(0.05F * peak, 0.001F);
  }

  const std::uint64_t reach = frames_from_seconds(0.3, input.rate).value;
  const std::uint64_t e = edge.value;
  std::uint64_t candidate = 0;
  if (left) {
    candidate = e == 0 ? 0 : (e - 1) / f * f;
    const std::uint64_t limit = std::max(sat_sub(e, reach), lower.value);
    while (candidate > limit) {
      if (DRAVENIL_TRY(level(cache, candidate / f, column)) < threshold) break;
      candidate = sat_sub(candidate, f);
    }
    if (!(candidate > lower.value)) return kept;
  } else {
    candidate = e / f * f;
    const std::uint64_t limit = std::min(sat_add(e, reach), upper.value);
    while (candidate < limit) {
      if (DRAVENIL_TRY(level(cache, candidate / f, column)) < threshold) break;
      candidate = sat_add(candidate, f);
    }
    if (!(candidate < upper.value)) return kept;
  }

  const auto silent = [&](std::uint64_t start) { return cache.is_silent(start / f, references); };
  if (!DRAVENIL_TRY(silent(candidate))) return kept;

  std::uint64_t from = candidate;
  std::uint64_t to = sat_add(candidate, f);
  while (from >= f && from - f > lower.value) {
    if (!DRAVENIL_TRY(silent(from - f))) break;
    from -= f;
  }
  while (to < upper.value) {
    if (!DRAVENIL_TRY(silent(to))) break;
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

  const References references = DRAVENIL_TRY(speech_references(table, cache, lexical_extent(shape)));
  const Side before = DRAVENIL_TRY(grow_side(input, cache, first, start, lower, upper, references, true));
  const Side after = DRAVENIL_TRY(grow_side(input, cache, last, end, lower, upper, references, false));
  return Grown{std::min(start, before.edge), std::max(end, after.edge), std::max(lower, std::min(start, before.bound)),
               std::min(upper, std::max(end, after.bound))};
}

}  // namespace dravenil::core::transcript::deletion::aligned_filler
