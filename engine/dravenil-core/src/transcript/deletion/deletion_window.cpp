#include "transcript/deletion/deletion_window.h"

#include "dravenil-core/saturating.h"
#include "dravenil-core/transcript/deletion/plan_input.h"
#include "dravenil-core/try.h"

#include <algorithm>
#include <memory>

namespace dravenil::core::transcript::deletion {

FrameSpan lexical_extent(const Shape& shape) {
  if (shape.lexical.empty()) return {};
  FrameSpan out{Frames::max(), Frames{0}};
  for (const Piece& piece : shape.lexical) {
    out.from = std::min(out.from, piece.from);
    out.to = std::max(out.to, piece.to);
  }
  return out;
}

FrameLevels<References> speech_references(const Table& table, const FrameCache& cache, FrameSpan extent) {
  const FrameGrid& grid = cache.grid();
  const std::uint64_t f = grid.frame_length;
  const std::uint64_t limit = std::min(grid.total, extent.to.value);
  FrameRange frames{};
  if (extent.from.value < limit) frames = {extent.from.value / f, limit / f + (limit % f != 0)};
  const std::vector<bool> speaking = table.speaking(extent.from, extent.to);
  const auto flags = std::make_unique<bool[]>(speaking.size());
  std::copy(speaking.begin(), speaking.end(), flags.get());
  return cache.references(frames, std::span<const bool>(flags.get(), speaking.size()));
}

namespace analysis {

FrameSpan gap_limits(const PlanInput& input, Frames from, Frames to, std::optional<Frames> previous_word_end,
                     std::optional<Frames> next_word_start) {
  std::optional<Frames> before;
  std::optional<Frames> after;
  for (const Cut& cut : input.placed_cuts) {
    if (cut.end <= from) {
      const Frames edge = cut.end.saturating_add(cut.fade);
      before = before ? std::max(*before, edge) : edge;
    }
    if (cut.start >= to) {
      const Frames edge = cut.start.saturating_sub(cut.fade);
      after = after ? std::min(*after, edge) : edge;
    }
  }
  Frames lower = before.value_or(Frames{0});
  if (previous_word_end) lower = std::max(lower, *previous_word_end);
  Frames upper = input.length;
  if (next_word_start) upper = std::min(upper, *next_word_start);
  if (after) upper = std::min(upper, *after);
  return {lower, upper};
}

FrameLevels<Window> Window::make(const Table& table, const FrameCache& cache, const Shape& shape,
                                 const PositionSet& excluded) {
  const PlanInput& input = *table.input;
  Window out;
  const FrameSpan extent = lexical_extent(shape);
  out.start = extent.from;
  out.end = extent.to;
  out.previous_word_end = table.previous_word_end(out.start, excluded);
  out.next_word_start = table.next_word_start(out.end, excluded);
  const FrameSpan gap = gap_limits(input, out.start, out.end, out.previous_word_end, out.next_word_start);
  out.gap_from = gap.from;
  out.gap_to = gap.to;

  const Frames pad = frames_from_seconds(0.15, input.rate);
  const Frames padded_start = out.start.saturating_sub(pad);
  const Frames padded_end = out.end.saturating_add(pad);
  const Frames low = std::max(out.gap_from, padded_start);
  const Frames high = std::min(out.gap_to, padded_end);

  out.silence.references = DRAVENIL_TRY(speech_references(table, cache, extent));
  for (const Piece& pause : shape.inner_pauses) out.silence.quiet_spans.push_back({pause.from.value, pause.to.value});

  // Where a neighbouring word or cut, not the pad, bounds the range, the
  // speech there belongs to that neighbour: trim it off.
  out.segments = DRAVENIL_TRY(voiced_segments(cache, out.silence, low.value, high.value, out.gap_from >= padded_start,
                                              out.gap_to <= padded_end));
  return out;
}

}  // namespace analysis
}  // namespace dravenil::core::transcript::deletion
