#include "transcript/deletion/reads.h"

#include "dravenil-core/saturating.h"
#include "dravenil-core/transcript/deletion/frame_fill.h"
#include "dravenil-core/transcript/deletion/plan_input.h"
#include "transcript/deletion/deletion_grouping.h"
#include "transcript/deletion/deletion_plan.h"
#include "transcript/deletion/deletion_window.h"
#include "transcript/deletion/shape.h"
#include "transcript/deletion/table.h"

#include <algorithm>
#include <optional>

namespace dravenil::core::transcript::deletion {
namespace {

struct CutBounds {
  // The largest end plus fade of the placed cuts ending at or before the
  // token, and the smallest start less fade of those starting at or after it.
  std::optional<std::uint64_t> lower;
  std::optional<std::uint64_t> upper;
};

CutBounds placed_cut_bounds(const PlanInput& input, Frames s, Frames e) {
  CutBounds out;
  for (const Cut& cut : input.placed_cuts) {
    if (cut.end <= s) {
      const std::uint64_t edge = sat_add(cut.end.value, cut.fade.value);
      out.lower = out.lower ? std::max(*out.lower, edge) : edge;
    }
    if (cut.start >= e) {
      const std::uint64_t edge = sat_sub(cut.start.value, cut.fade.value);
      out.upper = out.upper ? std::min(*out.upper, edge) : edge;
    }
  }
  return out;
}

// The token with at least the pad on each side and the whole gap back to the
// previous kept word and on to the next one, never reaching into a placed cut
// or past the programme. A token an active cut holds is not read.
std::optional<SampleSpan> gap_span(const Table& table, std::size_t position, const PositionSet& cut,
                                   std::uint64_t pad) {
  if (table.cut_of(position)) return std::nullopt;
  const PlanInput& input = *table.input;
  const std::uint64_t length = input.length.value;
  const Token& token = table.token(position);
  const std::uint64_t s = token.start.value;
  const std::uint64_t e = token.end.value;
  const CutBounds bounds = placed_cut_bounds(input, token.start, token.end);

  std::uint64_t t = 0;
  if (const auto previous = table.previous_word_end(token.start, cut)) t = std::min(previous->value, sat_sub(s, pad));
  if (bounds.lower && *bounds.lower > t) t = *bounds.lower;

  const auto next = table.next_word_start(token.end, cut);
  std::uint64_t v = std::max(sat_add(e, pad), next ? next->value : length);
  v = std::min(v, bounds.upper.value_or(length));
  v = std::max(v, e);
  return SampleSpan{std::min(s, t), std::min(length, v)};
}

FrameGrid plan_grid(const PlanInput& input) { return FrameGrid::make(input.rate, input.length.value); }

}  // namespace

std::vector<SampleSpan> read_spans(const PlanInput& input, std::span<const ViewRef> selected) {
  const Table table = Table::make(input);
  const PositionSet cut = positions_of(table, selected);
  const std::uint64_t pad = frames_from_seconds(0.15, input.rate).value;

  std::vector<SampleSpan> spans;
  std::vector<std::size_t> gap_positions;
  for (const Part& part : group::group(table, group::sequences(table, cut)).parts) {
    const Shape part_shape = shape(table, part);
    if (part_shape.lexical.empty()) continue;
    if (input.aligned_fillers && plan::all_fillers(table, part_shape)) {
      // Filler runs measure the gaps around each of their fillers.
      for (const Piece& piece : part) gap_positions.push_back(piece.position);
      continue;
    }
    const FrameSpan extent = lexical_extent(part_shape);
    const FrameSpan limits =
        analysis::gap_limits(input, extent.from, extent.to, table.previous_word_end(extent.from, cut),
                             table.next_word_start(extent.to, cut));
    spans.push_back({std::max(limits.from.value, sat_sub(extent.from.value, pad)),
                     std::min(limits.to.value, sat_add(extent.to.value, pad))});
  }
  for (std::size_t position : gap_positions)
    if (const auto span = gap_span(table, position, cut, pad)) spans.push_back(*span);
  return in_blocks(spans, plan_grid(input));
}

std::vector<SampleSpan> pool_read_spans(const PlanInput& input, std::span<const ViewRef> refs) {
  const Table table = Table::make(input);
  const PositionSet pool = positions_of(table, refs);
  const std::uint64_t pad = frames_from_seconds(0.15, input.rate).value;
  std::vector<SampleSpan> spans;
  for (std::size_t position : pool)
    if (const auto span = gap_span(table, position, pool, pad)) spans.push_back(*span);
  return in_blocks(spans, plan_grid(input));
}

std::vector<SampleSpan> in_blocks(std::span<const SampleSpan> spans, const FrameGrid& grid) {
  std::vector<FrameRange> ranges;
  ranges.reserve(spans.size());
  for (const SampleSpan& span : spans) {
    const std::uint64_t end = std::min(span.end, grid.total);
    if (span.start >= end) continue;
    ranges.push_back(grid.frames_of({span.start, end}));
  }
  std::sort(ranges.begin(), ranges.end(), [](const FrameRange& a, const FrameRange& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });

  std::vector<FrameRange> merged;
  for (const FrameRange& range : ranges) {
    if (!merged.empty() && range.start <= merged.back().end)
      merged.back().end = std::max(merged.back().end, range.end);
    else
      merged.push_back(range);
  }

  std::vector<SampleSpan> out;
  for (const FrameRange& range : merged)
    for (const FrameRange& piece : block_pieces(range)) out.push_back(grid.span(piece));
  return out;
}

}  // namespace dravenil::core::transcript::deletion
