#include "transcript/deletion/voiced.h"

#include "dravenil-core/try.h"

#include "dravenil-core/saturating.h"

#include <algorithm>

namespace dravenil::core::transcript::deletion {

FrameLevels<bool> Silence::silent(const FrameCache& cache, std::uint64_t frame) const {
  const SampleSpan span = cache.grid().span({frame, sat_add(frame, 1)});
  for (const SampleSpan& quiet : quiet_spans)
    if (quiet.start <= span.start && quiet.end >= span.end) return true;
  return cache.is_silent(frame, references);
}

FrameLevels<std::vector<Segment>> voiced_segments(const FrameCache& cache, const Silence& silence, std::uint64_t start,
                                                  std::uint64_t end, bool trim_start, bool trim_end) {
  if (auto missing = cache.require(start, end)) return std::unexpected(*missing);
  const FrameGrid& grid = cache.grid();
  const std::uint64_t f = grid.frame_length;
  const std::uint64_t limit = std::min(end, grid.total);
  std::uint64_t g = start / f;
  std::uint64_t e = limit / f + (limit % f != 0 ? 1 : 0);
  if (g < e) {
    const std::uint64_t last_end = std::min(grid.total, sat_mul(e, f));
    const bool partial_first = sat_mul(g, f) < start;
    const bool partial_last = end < last_end;
    if (trim_start && partial_first) ++g;
    if (trim_end && partial_last && e > g) --e;
  }
  if (g >= e) return std::vector<Segment>{};

  const std::size_t count = e - g;
  std::vector<char> silent(count);
  for (std::size_t i = 0; i < count; ++i) silent[i] = DRAVENIL_TRY(silence.silent(cache, g + i));
  // Runs of min_silent_frames or more silent frames split the voice.
  std::vector<char> marked(count, 0);
  for (std::size_t i = 0; i < count;) {
    if (!silent[i]) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < count && silent[j]) ++j;
    if (j - i >= min_silent_frames) std::fill(marked.begin() + i, marked.begin() + j, 1);
    i = j;
  }

  std::vector<Segment> segments;
  for (std::size_t i = 0; i < count;) {
    if (marked[i]) {
      ++i;
      continue;
    }
    std::size_t j = i;
    std::size_t h = i;
    while (h < count && !marked[h]) ++h;
    const std::size_t run_end = h;
    if (trim_start && j == 0)
      while (j < h && silent[j]) ++j;
    if (trim_end && h == count)
      while (h > j && silent[h - 1]) --h;
    if (j < h) {
      segments.push_back(Segment{
          std::max(start, std::min(grid.total, sat_mul(g + j, f))),
          std::min({grid.total, sat_mul(g + h, f), end}),
          j == 0,
          h == count,
      });
    }
    i = run_end;
  }
  return segments;
}

}  // namespace dravenil::core::transcript::deletion
