#include "transcript/deletion/filler_walk.h"

#include "dravenil-core/try.h"

#include "dravenil-core/saturating.h"

#include <algorithm>
#include <cstdint>

namespace dravenil::core::transcript::deletion::walk {
namespace {

// Grid frames as the walk steps over them, their edges clamped to the audio.
struct Blocks {
  const FrameCache& cache;
  const Silence& silence;
  std::uint64_t size;
  std::uint64_t total;

  std::uint64_t of(std::uint64_t frame) const { return frame / size; }
  std::uint64_t start(std::uint64_t block) const { return std::min(total, sat_mul(block, size)); }
  std::uint64_t end(std::uint64_t block) const { return std::min(total, sat_mul(sat_add(block, 1), size)); }
  FrameLevels<bool> silent(std::uint64_t block) const { return silence.silent(cache, block); }
};

struct Side {
  // The sound's edge after the walk inside the run.
  std::uint64_t edge = 0;
  std::uint64_t gap = 0;
};

FrameLevels<Side> lead(const FillerRun& run, const SharedSpan& shared, const Blocks& blocks) {
  std::uint64_t o = run.from.value;
  const std::uint64_t w = run.start.value;
  bool pause = false;
  if (run.from_at_start) {
    if (!run.leading_pause) return Side{o, 0};
    pause = true;
  } else {
    // The voice begins inside the run's words: the stretch between the
    // words' start and the voice must be silent, or the words' start is
    // where the sound begins.
    if (w < o) {
      std::uint64_t d = o;
      for (;;) {
        const std::uint64_t b = blocks.of(d - 1);
        const bool silent = DRAVENIL_TRY(blocks.silent(b));
        if (!silent) {
          o = w;
          break;
        }
        d = std::max(blocks.start(b), w);
        if (!(blocks.start(b) > w)) break;
      }
    }
    if (!shared.lower && !run.previous_word_end && !run.leading_pause) return Side{o, 0};
    pause = run.leading_pause.has_value();
  }

  std::uint64_t lower = std::max(run.gap_from, run.lower).value;
  if (shared.lower) lower = std::max(lower, shared.lower->value);
  std::uint64_t d = std::min(w, o);
  if (pause) d = std::min(d, run.leading_pause->from.value);
  std::uint64_t e = std::max(d, lower);
  if (lower < d) {
    for (;;) {
      const std::uint64_t b = blocks.of(e - 1);
      const bool silent = DRAVENIL_TRY(blocks.silent(b));
      if (!silent) break;
      e = std::max(blocks.start(b), lower);
      if (!(blocks.start(b) > lower)) break;
    }
  }
  return Side{o, sat_sub(o, e)};
}

FrameLevels<Side> trail(const FillerRun& run, const SharedSpan& shared, const Blocks& blocks) {
  std::uint64_t edge = run.to.value;
  const std::uint64_t h = run.end.value;
  bool pause = false;
  if (run.to_at_end) {
    if (!run.trailing_pause) return Side{edge, 0};
    pause = true;
  } else {
    if (edge < h) {
      std::uint64_t j = edge;
      for (;;) {
        const std::uint64_t b = blocks.of(j);
        const bool silent = DRAVENIL_TRY(blocks.silent(b));
        if (!silent) {
          edge = h;
          break;
        }
        j = std::min(h, blocks.end(b));
        // A block clamped at the end of the audio ends the walk.
        if (!(blocks.end(b) < h) || blocks.end(b) <= blocks.start(b)) break;
      }
    }
    if (!shared.upper && !run.next_word_start && !run.trailing_pause) return Side{edge, 0};
    pause = run.trailing_pause.has_value();
  }

  std::uint64_t upper = std::min(run.gap_to, run.upper).value;
  if (shared.upper) upper = std::min(upper, shared.upper->value);
  std::uint64_t f = std::max(edge, h);
  if (pause) f = std::max(f, run.trailing_pause->to.value);
  std::uint64_t a = std::min(upper, f);
  if (f < upper) {
    for (;;) {
      const std::uint64_t b = blocks.of(a);
      const bool silent = DRAVENIL_TRY(blocks.silent(b));
      if (!silent) break;
      const std::uint64_t next = std::min(upper, blocks.end(b));
      if (next <= a) break;
      a = next;
      if (!(blocks.end(b) < upper)) break;
    }
  }
  return Side{edge, sat_sub(a, edge)};
}

}  // namespace

FrameLevels<FillerGaps> gaps(const FillerRun& run, const SharedSpan& shared, const FrameCache& cache) {
  const Blocks blocks{cache, run.silence, cache.grid().frame_length, cache.grid().total};
  const Side before = DRAVENIL_TRY(lead(run, shared, blocks));
  const Side after = DRAVENIL_TRY(trail(run, shared, blocks));

  FillerGaps out;
  out.voiced_start = Frames{before.edge};
  out.voiced_end = Frames{after.edge};
  out.lead_gap = Frames{before.gap};
  out.trail_gap = Frames{after.gap};
  if (run.unvoiced) return out;

  // The silences inside the sound; the longest is where a kept pause may
  // sit, the earlier of two equally long ones.
  const std::uint64_t o = before.edge;
  const std::uint64_t e = after.edge;
  const std::uint64_t end = std::min(e, blocks.total);
  std::uint64_t total = 0;
  std::optional<FillerGaps::Stretch> longest;
  std::optional<std::uint64_t> current;
  for (std::uint64_t b = blocks.of(o); o < end && blocks.start(b) < end; ++b) {
    const std::uint64_t s = std::max(o, blocks.start(b));
    const std::uint64_t v = std::min(blocks.end(b), e);
    const bool silent = DRAVENIL_TRY(blocks.silent(b));
    if (!silent) {
      current.reset();
      continue;
    }
    if (!current) current = s;
    total = sat_add(total, sat_sub(v, s));
    const std::uint64_t length = sat_sub(v, *current);
    if (!longest || length > (longest->end - longest->start).value)
      longest = FillerGaps::Stretch{Frames{*current}, Frames{v}};
  }
  out.longest_silence = longest;
  out.silent_total = Frames{total};
  return out;
}

}  // namespace dravenil::core::transcript::deletion::walk
